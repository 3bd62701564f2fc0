# cmake --install into a temporary prefix: the program, its resources, the manual page and the
# desktop entry are in place, and the installed program runs and finds its start-up picture.
set -u
CORVALE=$1
BUILD=${CORVALE_BINARY_DIR:-$(dirname "$CORVALE")}
TMP=$(mktemp -d /tmp/corvale-install.XXXXXX)
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$BUILD" --prefix "$TMP/prefix" >/dev/null || fail "cmake --install failed"
for f in bin/corvale lib/corvale/corvale lib/corvale/start.gif lib/corvale/qarv.htm \
         share/man/man1/corvale.1 share/applications/corvale.desktop; do
  [ -e "$TMP/prefix/$f" ] || fail "$f not installed"
done
"$TMP/prefix/bin/corvale" --help >/dev/null || fail "installed --help failed"
printf 'snapshot screen %s/shot.png\nquit\n' "$TMP" >"$TMP/s.txt"
(cd / && timeout 30 "$TMP/prefix/bin/corvale" --headless --config "$TMP/reg" --script "$TMP/s.txt") \
  || fail "installed program did not run"
colours=$(/usr/bin/convert "$TMP/shot.png" -crop 480x614+0+0 +repage -format %k info:)
[ "$colours" -gt 4 ] || fail "installed program shows no start-up picture ($colours colours)"
echo PASS
