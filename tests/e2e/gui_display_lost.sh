# The X display the viewer's window is on goes away in the middle of a session: the viewer says
# so, writes its settings as at a normal end and ends with status 1 at once. Its exit hooks used
# to close the window on the dead connection and wait for an answer that never came (about every
# second time). Three rounds, so that a hang which comes only some of the time still shows.
source "$(dirname "${BASH_SOURCE[0]}")/../peers/lib.sh"
CORVALE=$1

start_tigervnc 640x480

cat >"$PEER_TMP/s.txt" <<EOS
wait-status "TCP session established" 20
wait-updates 1 30
wait-ms 60000
quit
EOS
make_registry "$PEER_TMP/reg"

for round in 1 2 3; do
  start_xvfb 640x700x24 # the display the viewer's window opens on
  viewer_display=$XDISPLAY
  xvfb=${PEER_PIDS[${#PEER_PIDS[@]} - 1]}
  err="$PEER_TMP/err$round.txt"
  DISPLAY=$viewer_display setsid "$CORVALE" --config "$PEER_TMP/reg" --status-to-stderr \
    --script "$PEER_TMP/s.txt" "127.0.0.1:$VNC_PORT" </dev/null 2>"$err" &
  viewer=$!
  PEER_PIDS+=($viewer)
  for ((i = 0; i < 300; i++)); do grep -q "VNC auth none" "$err" && break; sleep 0.1; done
  grep -q "VNC auth none" "$err" || fail "round $round: no session"
  DISPLAY=$viewer_display timeout 30 xdotool search --sync --onlyvisible --name Corvale >/dev/null ||
    fail "round $round: no window"

  peer_is_ours "$xvfb" && kill "$xvfb"
  for ((i = 0; i < 300; i++)); do kill -0 "$viewer" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$viewer" 2>/dev/null && fail "round $round: the viewer still runs 30 s after its display went away"
  wait "$viewer"
  status=$?
  [ "$status" -eq 1 ] || fail "round $round: exit status $status, not 1"
  grep -q "corvale: the connection to X display $viewer_display was lost" "$err" ||
    fail "round $round: no word of the lost display"
  grep -qE "Sanitizer|runtime error" "$err" && fail "round $round: a sanitizer report"
  # The command line's address joined the recent servers; only the end's save writes it.
  grep -q "127.0.0.1:$VNC_PORT" "$PEER_TMP/reg" || fail "round $round: the settings were not written"
done
echo PASS
