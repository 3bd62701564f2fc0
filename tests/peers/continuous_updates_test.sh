# Continuous updates against TigerVNC's X server: with --updates prompt the viewer offers
# ContinuousUpdates and Fence, enables continuous updates for the whole screen once the server
# has shown both, answers the server's fences and sends no incremental request after that; its
# framebuffer equals the screen before and after the screen changes. The viewer's messages are
# read from a proxy between the two.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/colours_lib.sh"
CORVALE=$1
start_xtigervnc
show_colour_picture
start_desktop_content
x_screenshot "$PEER_TMP/before-screen.png"

PROXY_PORT=$(free_port)
setsid $PY "$HERE_PEERS/proxy.py" "$PROXY_PORT" "$VNC_PORT" --client-log "$PEER_TMP/client.bin" \
  >"$PEER_TMP/proxy.log" 2>&1 &
PEER_PIDS+=($!)
for ((i = 0; i < 100; i++)); do grep -q ready "$PEER_TMP/proxy.log" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$PEER_TMP/proxy.log" || fail "proxy did not start"

# The second snapshot follows the first update after the change (and the rest of it).
cat >"$PEER_TMP/cu.txt" <<EOS
wait-status "TCP session established" 20
wait-updates 1 30
wait-ms 1500
snapshot framebuffer $PEER_TMP/before.png
wait-updates 1 60
wait-ms 1500
snapshot framebuffer $PEER_TMP/after.png
quit
EOS
make_registry "$PEER_TMP/cu.reg"
timeout 90 "$CORVALE" --headless --config "$PEER_TMP/cu.reg" --status-to-stderr --colours full --encodings 16 \
  --updates prompt --script "$PEER_TMP/cu.txt" "127.0.0.1:$PROXY_PORT" 2>"$PEER_TMP/cu.err" &
VIEWER=$!
for ((i = 0; i < 600; i++)); do
  [ -s "$PEER_TMP/before.png" ] && break
  kill -0 $VIEWER 2>/dev/null || break
  sleep 0.1
done
[ -s "$PEER_TMP/before.png" ] || fail "no first snapshot"

# The change: a new picture under the windows, and the logo moved.
$CONVERT -seed 29 -size 1024x768 plasma:fractal "$PEER_TMP/changed.png"
DISPLAY=$XDISPLAY display -window root "$PEER_TMP/changed.png" >/dev/null 2>&1
DISPLAY=$XDISPLAY xdotool search --onlyvisible --class xlogo windowmove 500 250 >/dev/null 2>&1
wait_screen_settled
wait $VIEWER
code=$?
[ $code -eq 0 ] || fail "viewer exit code $code"
x_screenshot "$PEER_TMP/after-screen.png"

exact=(--levels 256,256,256 --tolerance 0 --min 100)
echo -n "before: "
compare_pictures "$PEER_TMP/before.png" "$PEER_TMP/before-screen.png" "${exact[@]}" ||
  fail "the first framebuffer differs from the screen"
echo -n "after: "
compare_pictures "$PEER_TMP/after.png" "$PEER_TMP/after-screen.png" "${exact[@]}" ||
  fail "the framebuffer differs from the changed screen"
! compare_pictures "$PEER_TMP/before-screen.png" "$PEER_TMP/after-screen.png" "${exact[@]}" >/dev/null ||
  fail "the screen did not change"

# What the viewer sent: both pseudo-encodings offered, continuous updates enabled for the whole
# screen, fences answered (Request bit clear), and no incremental request after the enable.
$PY "$HERE_PEERS/client_messages.py" "$PEER_TMP/client.bin" >"$PEER_TMP/client-messages.log"
grep -q '^SetEncodings .*-313.*' "$PEER_TMP/client-messages.log" || fail "ContinuousUpdates not offered"
grep -q '^SetEncodings .*-312.*' "$PEER_TMP/client-messages.log" || fail "Fence not offered"
grep -q '^EnableContinuousUpdates 1 0 0 1024 768$' "$PEER_TMP/client-messages.log" ||
  fail "continuous updates were not enabled for the whole screen"
answers=$(sed -n '/^EnableContinuousUpdates/,$p' "$PEER_TMP/client-messages.log" | grep -c '^Fence 0x0')
[ "$answers" -ge 1 ] || fail "no fence answered while continuous updates were on"
! sed -n '/^EnableContinuousUpdates/,$p' "$PEER_TMP/client-messages.log" | grep -q '^Request 1 ' ||
  fail "an incremental request was sent while continuous updates were on"
! grep -q '^unknown\|^partial' "$PEER_TMP/client-messages.log" || fail "the viewer's messages could not be followed"
echo "fences answered while on: $answers"
echo "PASS"
