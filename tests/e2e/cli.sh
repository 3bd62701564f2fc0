# The command line: a bad option, --help, and a headless run that writes a screen snapshot.
set -u
CORVALE=$1
TMP=$(mktemp -d /tmp/corvale-e2e.XXXXXX)
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$CORVALE" --no-such-option >"$TMP/out" 2>"$TMP/err"
[ $? -eq 2 ] || fail "bad option: exit code not 2"
grep -q "usage:" "$TMP/err" || fail "bad option: no usage on stderr"

"$CORVALE" --help >"$TMP/out" 2>&1 || fail "--help did not exit 0"
grep -q -- "--headless" "$TMP/out" || fail "--help does not list --headless"

"$CORVALE" --screen 12 >/dev/null 2>&1
[ $? -eq 2 ] || fail "bad --screen value: exit code not 2"

printf 'snapshot screen %s/out.png\nquit\n' "$TMP" >"$TMP/s.txt"
timeout 30 "$CORVALE" --headless --config "$TMP/reg" --screen 480x640 --script "$TMP/s.txt" || fail "headless run failed"
size=$(/usr/bin/identify -format '%wx%h' "$TMP/out.png") || fail "no PNG written"
[ "$size" = 480x640 ] || fail "snapshot is $size, not 480x640"

printf 'no-such-command 1\n' >"$TMP/bad.txt"
timeout 30 "$CORVALE" --headless --config "$TMP/reg" --script "$TMP/bad.txt" 2>"$TMP/err"
[ $? -eq 3 ] || fail "script error: exit code not 3"
grep -q "1" "$TMP/err" || fail "script error does not name its line"
echo PASS
