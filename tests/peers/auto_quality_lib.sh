# The automatic quality on a slow link, against a server already started: source after lib.sh
# with XDISPLAY and VNC_PORT set (a 640 x 480 screen). The x11vnc and TigerVNC tests call
# auto_quality_case CORVALE [OPTION...] (the options go to the viewer): x11vnc's or TigerVNC's X
# server behind the delay proxy limited to 12 KB/s (under 100 kbit/s), a terminal redrawing
# random text over a picture. The viewer in full colour with --quality auto starts with JPEG
# quality 6 and moves to 8-bit palette Tight:
# the 8-bit true-colour SetPixelFormat, then SetEncodings without a JPEG quality (read from the
# bytes the viewer sent). A new picture drawn after that arrives in 8 bits and the framebuffer
# equals the screen within the 8-bit levels.

# What the viewer sent: the first SetEncodings names quality 6 (-26); later the 8-bit format
# (8 bits, depth 8, true colour, maxima 7 7 3, shifts 0 3 6) and right after it a SetEncodings
# that names no JPEG quality.
auto_quality_switched() {
  $PY - "$PEER_TMP/up.bin" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
eight = bytes([0, 0, 0, 0, 8, 8, 0, 1, 0, 7, 0, 7, 0, 3, 0, 3, 6])
at = data.find(eight)
if at < 0 or data.find(struct.pack(">i", -26)) < 0 or data.find(struct.pack(">i", -26)) > at:
    sys.exit(1)
p = at + 20
if len(data) < p + 4 or data[p] != 2:
    sys.exit(1)
n = struct.unpack(">H", data[p + 2:p + 4])[0]
if len(data) < p + 4 + 4 * n:
    sys.exit(1)
codes = struct.unpack(">%di" % n, data[p + 4:p + 4 + 4 * n])
sys.exit(0 if 7 in codes and not any(-32 <= c <= -23 for c in codes) else 1)
EOF
}

# Waits until nothing more comes from the server (the proxy's log of it keeps its size for a
# second), so the last change of the screen has reached the viewer.
wait_link_quiet() {
  local last=-1 same=0 size i
  for ((i = 0; i < 900; i++)); do
    size=$(stat -c %s "$PEER_TMP/down.bin")
    if [ "$size" = "$last" ]; then
      same=$((same + 1))
      [ $same -ge 5 ] && return 0
    else
      same=0
      last=$size
    fi
    sleep 0.2
  done
  fail "the server kept sending for 180 s"
}

# Waits until a picture the viewer is writing keeps its size (it is written in one step).
wait_file_complete() {
  local last=-1 size i
  for ((i = 0; i < 50; i++)); do
    size=$(stat -c %s "$1")
    [ "$size" = "$last" ] && return 0
    last=$size
    sleep 0.2
  done
}

auto_quality_case() {
  local CORVALE=$1 CHANGER VIEWER code i
  shift

  $CONVERT -seed 5 -size 640x480 plasma:fractal "$PEER_TMP/first.png"
  $CONVERT -seed 9 -size 640x480 gradient:red-blue "$PEER_TMP/second.png"
  DISPLAY=$XDISPLAY display -window root "$PEER_TMP/first.png" >/dev/null 2>&1
  DISPLAY=$XDISPLAY setsid xterm -geometry 80x24+0+0 -bg white -fg black -e \
    bash -c 'stty -echo; while :; do clear; head -c 1400 /dev/urandom | base64 -w 78; sleep 0.1; done' \
    >"$PEER_TMP/xterm.log" 2>&1 &
  CHANGER=$!
  PEER_PIDS+=($CHANGER)
  wait_window xterm
  start_delay_proxy "$VNC_PORT" 10 --rate 12000 --limit 16384 --log-up "$PEER_TMP/up.bin" \
    --log-down "$PEER_TMP/down.bin"

  # Up to three pictures of the framebuffer, each taken when the clipboard says so: a quiet
  # link does not prove the last change was asked for yet (paced requests), so the test asks
  # again until the framebuffer shows the new picture.
  {
    echo 'wait-status "TCP session established" 20'
    for k in 1 2 3; do
      echo "clipboard-expect \"picture drawn $k\" 240"
      echo "snapshot framebuffer $PEER_TMP/fb$k.png"
    done
    echo quit
  } >"$PEER_TMP/s.txt"
  make_registry "$PEER_TMP/reg"
  timeout 300 "$CORVALE" --headless --config "$PEER_TMP/reg" --status-to-stderr --colours full --quality auto \
    "$@" --script "$PEER_TMP/s.txt" "127.0.0.1:$PROXY_PORT" 2>"$PEER_TMP/viewer.err" &
  VIEWER=$!

  for ((i = 0; i < 900; i++)); do
    auto_quality_switched && break
    kill -0 $VIEWER 2>/dev/null || break
    sleep 0.2
  done
  auto_quality_switched || { cat "$PEER_TMP/viewer.err" >&2; fail "the viewer did not move to 8-bit palette Tight"; }

  # The terminal goes and a new picture comes; once it has all arrived the clipboard tells the
  # script to take its picture.
  kill $CHANGER
  DISPLAY=$XDISPLAY display -window root "$PEER_TMP/second.png" >/dev/null 2>&1
  wait_screen_settled
  x_screenshot "$PEER_TMP/screen.png"
  local k matched=0
  for k in 1 2 3; do
    [ $matched -eq 0 ] && wait_link_quiet
    set_x_clipboard "picture drawn $k"
    for ((i = 0; i < 600; i++)); do
      [ -s "$PEER_TMP/fb$k.png" ] && break
      kill -0 $VIEWER 2>/dev/null || break
      sleep 0.2
    done
    [ -s "$PEER_TMP/fb$k.png" ] || { cat "$PEER_TMP/viewer.err" >&2; fail "no framebuffer picture $k"; }
    wait_file_complete "$PEER_TMP/fb$k.png"
    [ $matched -eq 1 ] && continue
    echo -n "8-bit framebuffer ($k): "
    compare_pictures "$PEER_TMP/fb$k.png" "$PEER_TMP/screen.png" --levels 8,8,4 --tolerance 1 --min 99 &&
      matched=1
  done
  wait $VIEWER
  code=$?
  [ $code -eq 0 ] || { cat "$PEER_TMP/viewer.err" >&2; fail "viewer exit code $code"; }
  [ $matched -eq 1 ] || fail "framebuffer differs from the screen"
}
