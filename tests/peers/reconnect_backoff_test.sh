# Reconnecting with "autorecon": the server goes away, each failed try is followed by a longer
# pause (1, 2, 4, 8 s, shown as status lines), and once the server is back (after about 10 s)
# the next try brings the session up again.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
CORVALE=$1

start_xvfb 640x480x24
start_x11vnc
server=${PEER_PIDS[$((${#PEER_PIDS[@]} - 1))]}
cat >"$PEER_TMP/s.txt" <<EOS
wait-status "TCP session established" 20
wait-updates 1 30
snapshot framebuffer $PEER_TMP/fb0.png
wait-status "Server has closed the session" 90
wait-status "Next try in 1 s" 30
wait-status "Next try in 2 s" 30
wait-status "Next try in 4 s" 30
wait-status "Next try in 8 s" 30
wait-status "TCP session established" 60
wait-updates 1 60
quit
EOS
make_registry "$PEER_TMP/reg" '"autorecon"=dword:00000001'
timeout 240 "$CORVALE" --headless --config "$PEER_TMP/reg" --status-to-stderr --encodings 1,0 \
  --script "$PEER_TMP/s.txt" "127.0.0.1:$VNC_PORT" </dev/null 2>"$PEER_TMP/err.txt" &
viewer=$!
PEER_PIDS+=($viewer)
wait_for_line() { # text, seconds
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    grep -q "$1" "$PEER_TMP/err.txt" && return 0
    kill -0 $viewer 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
for ((i = 0; i < 300; i++)); do [ -s "$PEER_TMP/fb0.png" ] && break; sleep 0.1; done
[ -s "$PEER_TMP/fb0.png" ] || { cat "$PEER_TMP/err.txt" >&2; fail "no first picture"; }
# The server goes away.
# Until it has exited its socket stays open (a loaded machine can take a while): the close the
# viewer waits for comes only then. x11vnc's TERM handler makes X calls, and one that interrupts
# it inside Xlib can hang it for good ("caught signal: 15" and nothing more): after 10 s it is
# killed, which closes its socket all the same.
kill "$server"
for ((i = 0; i < 100; i++)); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
kill -0 "$server" 2>/dev/null && kill -9 "$server"
for ((i = 0; i < 600; i++)); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
kill -0 "$server" 2>/dev/null && fail "x11vnc did not exit within 70 s of its TERM and KILL signals"
wait_for_line "Next try in 8 s" 60 || { cat "$PEER_TMP/err.txt" >&2; fail "no back-off up to 8 s"; }
setsid x11vnc -display "$XDISPLAY" -localhost -rfbport "$VNC_PORT" -forever -shared -nocursor -quiet -nopw \
  >"$PEER_TMP/x11vnc2.log" 2>&1 &
PEER_PIDS+=($!)
wait $viewer
code=$?
cat "$PEER_TMP/err.txt" >&2
[ $code -eq 0 ] || fail "viewer exit code $code"
grep -q "Reconnecting, try " "$PEER_TMP/err.txt" || fail "the tries were not shown"
[ "$(grep -c "^TCP session established" "$PEER_TMP/err.txt")" -ge 2 ] || fail "the session did not come back"
echo PASS
