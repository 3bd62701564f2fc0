# Continuous updates against TigerVNC's X server: with --updates prompt the viewer offers
# ContinuousUpdates and Fence, enables continuous updates for the whole screen once the server
# has shown both, answers the server's fences and sends no incremental request after that; its
# framebuffer equals the screen before and after the screen changes, in full colour and with the
# colour map. The viewer's messages are read from a proxy between the two.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/colours_lib.sh"
CORVALE=$1
start_xtigervnc
show_colour_picture
start_desktop_content

# Starts a proxy in front of the server that logs the viewer's bytes to $PEER_TMP/$1.bin: sets
# PROXY_PORT.
start_logging_proxy() {
  PROXY_PORT=$(free_port)
  setsid $PY "$HERE_PEERS/proxy.py" "$PROXY_PORT" "$VNC_PORT" --client-log "$PEER_TMP/$1.bin" \
    >"$PEER_TMP/proxy-$1.log" 2>&1 &
  PEER_PIDS+=($!)
  local i
  for ((i = 0; i < 100; i++)); do grep -q ready "$PEER_TMP/proxy-$1.log" 2>/dev/null && break; sleep 0.1; done
  grep -q ready "$PEER_TMP/proxy-$1.log" || fail "proxy did not start"
}

# cu_case NAME COLOURS ENCODINGS|default SEED X Y COMPARE...: one session; once its first
# picture is taken the screen changes (a new picture of SEED under the windows, the logo moved
# to X Y). When the server's screen has settled the server's clipboard tells the viewer, whose
# later snapshots (1, 3 and 7 s after) must reach the changed screen; the first and last
# pictures are compared with the screen, then the viewer's messages are checked.
cu_case() {
  local name=$1 colours=$2 enc=$3 seed=$4 x=$5 y=$6
  shift 6
  local encargs=() i
  [ "$enc" = default ] || encargs=(--encodings "$enc")
  x_screenshot "$PEER_TMP/$name-before-screen.png"
  start_logging_proxy "$name"
  cat >"$PEER_TMP/$name.txt" <<EOS
wait-status "TCP session established" 20
wait-updates 1 30
wait-ms 1500
snapshot framebuffer $PEER_TMP/$name-before-1.png
wait-ms 2000
snapshot framebuffer $PEER_TMP/$name-before.png
clipboard-expect "changed $name" 60
wait-ms 1000
snapshot framebuffer $PEER_TMP/$name-after-1.png
wait-ms 2000
snapshot framebuffer $PEER_TMP/$name-after-3.png
wait-ms 4000
snapshot framebuffer $PEER_TMP/$name-after.png
quit
EOS
  make_registry "$PEER_TMP/$name.reg"
  timeout 90 "$CORVALE" --headless --config "$PEER_TMP/$name.reg" --status-to-stderr --colours "$colours" \
    "${encargs[@]}" --updates prompt --script "$PEER_TMP/$name.txt" "127.0.0.1:$PROXY_PORT" 2>"$PEER_TMP/$name.err" &
  local viewer=$!
  for ((i = 0; i < 600; i++)); do
    [ -s "$PEER_TMP/$name-before.png" ] && break
    kill -0 $viewer 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$PEER_TMP/$name-before.png" ] || fail "$name: no first snapshot"
  $CONVERT -seed "$seed" -size 1024x768 plasma:fractal "$PEER_TMP/$name-changed.png"
  DISPLAY=$XDISPLAY display -window root "$PEER_TMP/$name-changed.png" >/dev/null 2>&1
  DISPLAY=$XDISPLAY xdotool search --onlyvisible --class xlogo windowmove "$x" "$y" >/dev/null 2>&1
  wait_screen_settled
  set_x_clipboard "changed $name"
  wait $viewer
  local code=$?
  [ $code -eq 0 ] || fail "$name: viewer exit code $code"
  x_screenshot "$PEER_TMP/$name-after-screen.png"
  echo -n "$name before: "
  compare_pictures "$PEER_TMP/$name-before.png" "$PEER_TMP/$name-before-screen.png" "$@" ||
    fail "$name: the first framebuffer differs from the screen"
  echo -n "$name after: "
  compare_pictures "$PEER_TMP/$name-after.png" "$PEER_TMP/$name-after-screen.png" "$@" ||
    fail "$name: the framebuffer differs from the changed screen"
  local shot
  for shot in after-1 after-3; do
    compare_pictures "$PEER_TMP/$name-$shot.png" "$PEER_TMP/$name-after-screen.png" "$@" >/dev/null &&
      echo "$name: the changed screen reached by snapshot $shot" && break
  done
  ! compare_pictures "$PEER_TMP/$name-before-screen.png" "$PEER_TMP/$name-after-screen.png" "$@" >/dev/null ||
    fail "$name: the screen did not change"

  # What the viewer sent: both pseudo-encodings offered, continuous updates enabled for the
  # whole screen, fences answered (Request bit clear), no incremental request after the enable.
  local log=$PEER_TMP/$name-messages.log answers
  $PY "$HERE_PEERS/client_messages.py" "$PEER_TMP/$name.bin" >"$log"
  grep -q '^SetEncodings .*-313' "$log" || fail "$name: ContinuousUpdates not offered"
  grep -q '^SetEncodings .*-312' "$log" || fail "$name: Fence not offered"
  grep -q '^EnableContinuousUpdates 1 0 0 1024 768$' "$log" ||
    fail "$name: continuous updates were not enabled for the whole screen"
  answers=$(sed -n '/^EnableContinuousUpdates/,$p' "$log" | grep -c '^Fence 0x0')
  [ "$answers" -ge 1 ] || fail "$name: no fence answered while continuous updates were on"
  ! sed -n '/^EnableContinuousUpdates/,$p' "$log" | grep -q '^Request 1 ' ||
    fail "$name: an incremental request was sent while continuous updates were on"
  ! grep -q '^unknown\|^partial' "$log" || fail "$name: the viewer's messages could not be followed"
  echo "$name: fences answered while on: $answers"
}

cu_case full full 16 29 500 250 --levels 256,256,256 --tolerance 0 --min 100
cu_case colourmap 256 default 31 100 450 --min 99.9
echo "PASS"
