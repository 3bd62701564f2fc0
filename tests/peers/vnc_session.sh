# One viewer session against x11vnc on Xvfb; the framebuffer must match the X server's screen.
# usage: bash vnc_session.sh CORVALE ENCODINGS|default MIN_PERCENT [x11vnc arguments...]
# With NOISE=1 the screen shows random noise instead of the desktop.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
CORVALE=$1 ENC=$2 MIN=$3
shift 3

start_xvfb 1024x768x24
if [ -n "${NOISE:-}" ]; then
  # A screen of noise: x11vnc sends it as one very large rectangle.
  $CONVERT -size 1024x768 xc: +noise Random "$PEER_TMP/noise.png"
  DISPLAY=$XDISPLAY display -window root "$PEER_TMP/noise.png" >/dev/null 2>&1
else
  start_desktop_content
fi
start_x11vnc "$@"

cat >"$PEER_TMP/s.txt" <<EOS
wait-status "TCP session established" 20
wait-updates 1 30
wait-ms 1500
snapshot framebuffer $PEER_TMP/fb.png
quit
EOS
encargs=()
[ "$ENC" = default ] || encargs=(--encodings "$ENC")
make_registry "$PEER_TMP/reg"
timeout 60 "$CORVALE" --headless --config "$PEER_TMP/reg" --status-to-stderr "${encargs[@]}" \
  --script "$PEER_TMP/s.txt" "127.0.0.1:$VNC_PORT" 2>"$PEER_TMP/err.txt"
code=$?
cat "$PEER_TMP/err.txt" >&2
[ $code -eq 0 ] || fail "viewer exit code $code"
grep -q "TCP session established" "$PEER_TMP/err.txt" || fail "no TCP session established"
x_screenshot "$PEER_TMP/screen.png"
compare_pictures "$PEER_TMP/fb.png" "$PEER_TMP/screen.png" --min "$MIN" || fail "framebuffer differs from the screen"
echo "PASS"
