# A link planted as the lock file beside the registry file: the start stops with a line naming
# it and exit code 5, and nothing is written through it (its target untouched, a dangling one never created).
set -u
CORVALE=$1
TMP=$(mktemp -d /tmp/corvale-planted.XXXXXX)
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf 'precious\n' >"$TMP/target"
ln -s "$TMP/target" "$TMP/a.reg.lock"
printf 'quit\n' >"$TMP/q.txt"
timeout 30 "$CORVALE" --headless --config "$TMP/a.reg" --script "$TMP/q.txt" 2>"$TMP/err"
code=$?
[ $code -eq 5 ] || fail "exit code $code for a lock file that cannot be used, not 5"
grep -q "cannot use the lock file $TMP/a.reg.lock: a symbolic link" "$TMP/err" ||
  fail "no line about the linked lock file: $(cat "$TMP/err")"
[ "$(cat "$TMP/target")" = precious ] || fail "the lock link's target was changed"
[ -L "$TMP/a.reg.lock" ] || fail "the planted link was replaced"
[ -e "$TMP/a.reg" ] && fail "a viewer that did not start saved its settings"

# A dangling lock link: its target is never created.
ln -s "$TMP/nowhere" "$TMP/b.reg.lock"
timeout 30 "$CORVALE" --headless --config "$TMP/b.reg" --script "$TMP/q.txt" 2>"$TMP/err"
grep -q "symbolic link" "$TMP/err" || fail "no line about the dangling lock link"
[ -e "$TMP/nowhere" ] && fail "the dangling lock link's target was created"
echo PASS
