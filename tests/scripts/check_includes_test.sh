# scripts/check-includes: the tree as it is passes; one include against the direction in a copy
# fails it and is named.
set -u
ROOT=${CORVALE_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
TMP=$(mktemp -d /tmp/corvale-includes.XXXXXX)
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$ROOT/scripts/check-includes" "$ROOT/src" >"$TMP/out" || { cat "$TMP/out"; fail "the tree does not pass"; }

# Each row: a file and an include it may not have.
while read -r file include; do
  rm -rf "$TMP/src" && cp -r "$ROOT/src" "$TMP/src"
  printf '#include "%s"\n' "$include" >>"$TMP/src/$file"
  "$ROOT/scripts/check-includes" "$TMP/src" >"$TMP/out" && fail "$file including $include passed"
  grep -q "$file" "$TMP/out" || fail "$file including $include: not named"
done <<'ROWS'
ssh/mac.cpp rfb/decoder.h
net/send.cpp session/route.h
rfb/raw.cpp view/input.h
surface/frame_surface.cpp net/send.h
shell/hooks.cpp config/../surface/frame_surface.h
config/config_store.cpp shell/shell_state.h
platform/window/window.cpp config/config.h
crypto/sha1.cpp platform/base/text.h
platform/registry/registry.cpp platform/gdi/gdi.h
platform/base/text.cpp platform/sockets/sockets.h
platform/window/window.cpp platform/dialog/dialog.h
platform/gdi/cursor.cpp platform/system/system.h
platform/system/system.cpp platform/dialog/dialog_internal.h
platform/system/system.cpp platform/instance/instance.h
platform/instance/instance.cpp platform/system/system.h
platform/registry/registry.cpp platform/system/system.h
platform/gdi/screen.cpp platform/window/window.h
platform/system/system.cpp platform/window/window_internal.h
platform/window/window.cpp platform/shell/shell_internal.h
platform/window/window_messages.cpp platform/script/script_internal.h
platform/window/clipboard.cpp platform/backend/backend.h
platform/script/script_run.cpp platform/dialog/dialog.h
platform/dialog/dialog_box.cpp platform/shell/shell.h
platform/shell/shell_msgbox.cpp platform/backend/backend.h
platform/backend/sdl.cpp platform/instance/instance.h
ROWS

# The tests mirror the folders: the same rows under tests/, and a helper header of tests/support
# including a folder of the project.
"$ROOT/scripts/check-includes" "$ROOT/tests" >"$TMP/out" || { cat "$TMP/out"; fail "the tests do not pass"; }
while read -r file include; do
  rm -rf "$TMP/tests" && cp -r "$ROOT/tests" "$TMP/tests"
  printf '#include "%s"\n' "$include" >>"$TMP/tests/$file"
  "$ROOT/scripts/check-includes" "$TMP/tests" >"$TMP/out" && fail "tests/$file including $include passed"
  grep -q "$file" "$TMP/out" || fail "tests/$file including $include: not named"
done <<'ROWS'
rfb/tight_test.cpp view/input.h
net/network_worker_test.cpp rfb/decoder.h
platform/sockets/sockets_test.cpp platform/system/system.h
support/temp_dir.h config/config.h
ROWS
echo PASS
