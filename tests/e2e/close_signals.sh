# The viewer asked to end by a signal (kill, the session's logout, Ctrl-C, its terminal closing)
# closes as its window's close button does: the session closed, the settings written, status 0.
# It used to die at once and lose every setting of the run, the recent server among them. A
# second signal while it closes ends it without waiting.
source "$(dirname "${BASH_SOURCE[0]}")/../peers/lib.sh"
CORVALE=$1

start_tigervnc 640x480
TIGER_PORT=$VNC_PORT
cat >"$PEER_TMP/s.txt" <<EOS
wait-status "TCP session established" 20
wait-ms 60000
quit
EOS

# A headless viewer on a registry file of its own ($1 names both), connected to port $2; waits
# for standard error to show $3.
start_viewer() {
  reg="$PEER_TMP/$1.reg"
  err="$PEER_TMP/$1-err.txt"
  make_registry "$reg"
  setsid "$CORVALE" --headless --config "$reg" --status-to-stderr --script "$PEER_TMP/s.txt" \
    "127.0.0.1:$2" </dev/null 2>"$err" &
  viewer=$!
  PEER_PIDS+=($viewer)
  for ((i = 0; i < 300; i++)); do grep -q "$3" "$err" && break; sleep 0.1; done
  grep -q "$3" "$err" || fail "$1: no $3"
}

# Waits for the viewer to end (30 s at most); its status in $status.
wait_end() {
  for ((i = 0; i < 300; i++)); do kill -0 "$viewer" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$viewer" 2>/dev/null && fail "$1: the viewer still runs 30 s after the signal"
  wait "$viewer"
  status=$?
}

for sig in TERM INT HUP; do
  start_viewer "$sig" "$TIGER_PORT" "VNC auth none"
  kill -s "$sig" "$viewer"
  wait_end "SIG$sig"
  [ "$status" -eq 0 ] || fail "SIG$sig: exit status $status, not 0"
  grep -q "127.0.0.1:$TIGER_PORT" "$reg" || fail "SIG$sig: the settings were not written"
done

# With the password dialog up: the dialog ends as cancelled, and the viewer with it.
start_xvfb 640x480x24
start_x11vnc -passwd secret12
start_viewer dialog "$VNC_PORT" 'dialog "VNC Server Password"'
kill -s TERM "$viewer"
wait_end "the dialog up"
[ "$status" -eq 0 ] || fail "the dialog up: exit status $status, not 0"
grep -q "127.0.0.1:$VNC_PORT" "$reg" || fail "the dialog up: the settings were not written"

# Both signals wait while the viewer is stopped, and come one right after the other.
start_viewer twice "$TIGER_PORT" "VNC auth none"
kill -s STOP "$viewer"
kill -s INT "$viewer"
kill -s TERM "$viewer"
kill -s CONT "$viewer"
wait_end "two signals"
[ "$status" -eq 130 ] || [ "$status" -eq 143 ] || fail "two signals: exit status $status, not 130 or 143"
echo PASS
