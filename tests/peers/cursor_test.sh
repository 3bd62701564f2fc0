# The server's cursor shape against TigerVNC's X server, with "cursor" local, and the X Cursor
# encoding against x11vnc. Headless: the shape
# the server shows (read through XFixes) is drawn over the view with its hot spot on the tapped
# point, while the framebuffer stays equal to the server's screen (no cursor in it). In the real
# window (the sdl backend on a display of its own): the window's own mouse cursor becomes the
# server's shape, and the normal cursor is back when the session ends. With the default ("cursor"
# server) nothing is drawn over the view.
source "$(dirname "$0")/lib.sh"
CORVALE=$1
CURSOR_IMAGE="$PY $HERE_PEERS/cursor_image.py"
command -v xsetroot >/dev/null || fail "xsetroot missing"
command -v xdotool >/dev/null || fail "xdotool missing"

start_xtigervnc
SERVER_DISPLAY=$XDISPLAY
# A plain root picture, and a root cursor unlike any display's default.
$CONVERT -size 64x64 xc:'#6699cc' "$PEER_TMP/root.png" && DISPLAY=$XDISPLAY display -window root "$PEER_TMP/root.png" >/dev/null 2>&1
DISPLAY=$XDISPLAY xsetroot -cursor_name hand2 || fail "xsetroot failed"
wait_screen_settled

# The view one to one (command 1332), a tap at (200, 150): the server's pointer goes there.
headless_run() {
  local name=$1; shift
  cat >"$PEER_TMP/$name.txt" <<EOS
wait-status "TCP session established" 20
wait-updates 1 30
command 1332
down 200 150
up 200 150
wait-ms 1500
snapshot screen $PEER_TMP/$name-screen.png
snapshot framebuffer $PEER_TMP/$name-fb.png
quit
EOS
  make_registry "$PEER_TMP/$name.reg"
  timeout 60 "$CORVALE" --headless --config "$PEER_TMP/$name.reg" --screen 480x640 --status-to-stderr --colours full \
    "$@" --script "$PEER_TMP/$name.txt" "127.0.0.1:$VNC_PORT" 2>"$PEER_TMP/$name.err"
  local code=$?
  [ $code -eq 0 ] || { cat "$PEER_TMP/$name.err" >&2; fail "$name: viewer exit code $code"; }
  ! grep -q "Error" "$PEER_TMP/$name.err" || fail "$name: a decoder error"
}

headless_run local --cursor local
grep -q '^"cursor"=dword:00000001$' "$PEER_TMP/local.reg" || fail "--cursor local not stored"
$CURSOR_IMAGE dump "$SERVER_DISPLAY" "$PEER_TMP/server-cursor.txt" || fail "no cursor image from the server's display"
x_screenshot "$PEER_TMP/server.png"
echo -n "framebuffer against the server's screen: "
compare_pictures "$PEER_TMP/local-fb.png" "$PEER_TMP/server.png" --levels 256,256,256 --tolerance 0 --min 100 ||
  fail "the framebuffer differs from the server's screen (a cursor drawn into it?)"
$CONVERT "$PEER_TMP/local-screen.png" -crop 480x614+0+0 +repage "$PEER_TMP/local-view.png" # above the menu bar
echo -n "overlay: "
$CURSOR_IMAGE overlay "$PEER_TMP/local-view.png" "$PEER_TMP/local-fb.png" "$PEER_TMP/server-cursor.txt" 200 150 ||
  fail "the server's cursor is not drawn at the pointer"

# The default: no shape asked for, the view shows the framebuffer only.
headless_run server
$CONVERT "$PEER_TMP/server-screen.png" -crop 480x614+0+0 +repage "$PEER_TMP/server-view.png"
echo -n "no overlay by default: "
compare_pictures "$PEER_TMP/server-view.png" "$PEER_TMP/server-fb.png" --crop 0,0,480,614 --levels 256,256,256 \
  --tolerance 0 --min 100 || fail "something is drawn over the view with --cursor server"

# x11vnc (its own arrow, -cursor most) asked for the X Cursor encoding alone, without "cursor"
# local: the two-colour shape is drawn over the view, the framebuffer stays the server's.
TIGER_PORT=$VNC_PORT
start_xvfb 1024x768x24
start_x11vnc -cursor most
x11_display=$XDISPLAY
headless_run x11vnc --encodings 16,0,-240
XDISPLAY=$x11_display x_screenshot "$PEER_TMP/x11vnc-server.png"
echo -n "x11vnc framebuffer against its screen: "
compare_pictures "$PEER_TMP/x11vnc-fb.png" "$PEER_TMP/x11vnc-server.png" --levels 256,256,256 --tolerance 0 --min 100 ||
  fail "x11vnc: the framebuffer differs from the server's screen"
$CONVERT "$PEER_TMP/x11vnc-screen.png" -crop 480x614+0+0 +repage "$PEER_TMP/x11vnc-view.png"
echo -n "x11vnc X cursor: "
$CURSOR_IMAGE appears "$PEER_TMP/x11vnc-view.png" "$PEER_TMP/x11vnc-fb.png" 200 150 ||
  fail "x11vnc: no X cursor drawn at the pointer"
VNC_PORT=$TIGER_PORT

# The real window: the mouse over it shows the server's shape as the window's cursor.
start_xvfb 640x700x24
VIEWER_DISPLAY=$XDISPLAY
$CURSOR_IMAGE dump "$VIEWER_DISPLAY" "$PEER_TMP/default-cursor.txt" || fail "no cursor image from the viewer's display"
printf 'wait-status "TCP session established" 20\nwait-ms 240000\nquit\n' >"$PEER_TMP/sdl.txt"
make_registry "$PEER_TMP/sdl.reg"
DISPLAY=$VIEWER_DISPLAY setsid "$CORVALE" --config "$PEER_TMP/sdl.reg" --status-to-stderr --colours full --cursor local \
  --script "$PEER_TMP/sdl.txt" "127.0.0.1:$VNC_PORT" 2>"$PEER_TMP/sdl.err" &
PEER_PIDS+=($!)
WID=$(DISPLAY=$VIEWER_DISPLAY timeout 30 xdotool search --sync --onlyvisible --name Corvale | head -1)
[ -n "$WID" ] || fail "no Corvale window"
# A click moves the server's pointer too: TigerVNC sends an empty shape until its pointer moves.
DISPLAY=$VIEWER_DISPLAY xdotool mousemove --window "$WID" 100 100 click 1 || fail "xdotool failed"
shown=0
for ((i = 0; i < 300; i++)); do
  $CURSOR_IMAGE dump "$VIEWER_DISPLAY" "$PEER_TMP/window-cursor.txt" &&
    $CURSOR_IMAGE same "$PEER_TMP/server-cursor.txt" "$PEER_TMP/window-cursor.txt" >"$PEER_TMP/same.txt" &&
    { shown=1; break; }
  sleep 0.1
done
cat "$PEER_TMP/same.txt"
[ $shown -eq 1 ] || fail "the window's cursor never became the server's shape"

# The session ends with the server: the window's normal cursor is back.
SERVER_PID=${PEER_PIDS[0]}
peer_is_ours "$SERVER_PID" && kill "$SERVER_PID"
back=0
for ((i = 0; i < 300; i++)); do
  $CURSOR_IMAGE dump "$VIEWER_DISPLAY" "$PEER_TMP/window-cursor.txt" &&
    $CURSOR_IMAGE same "$PEER_TMP/default-cursor.txt" "$PEER_TMP/window-cursor.txt" >"$PEER_TMP/same.txt" &&
    { back=1; break; }
  sleep 0.1
done
cat "$PEER_TMP/same.txt"
[ $back -eq 1 ] || fail "the window's cursor stayed the server's shape after the session ended"
echo "PASS"
