# A tunnel whose target nobody listens on, and one to a server that forwards nothing: sshd signs
# the user on, then refuses the channel. The session ends with the server's reason in the status
# lines instead of waiting for RFB bytes that never come.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$HERE_PEERS/ssh_lib.sh"
CORVALE=$1

# A port of this test's own that refuses connections: bound, never listening, held until the
# test ends.
$PY -c '
import signal, socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1], flush=True)
signal.pause()
' >"$PEER_TMP/port" &
PEER_PIDS+=($!)
for _ in $(seq 1 100); do
  [ -s "$PEER_TMP/port" ] && break
  $PY -c 'import time; time.sleep(0.05)'
done
VNC_PORT=$(cat "$PEER_TMP/port")
[ -n "$VNC_PORT" ] || fail "no port held"
start_sshd # last: the second run replaces it

REG=$PEER_TMP/reg
ssh_auto_registry "$REG"
ssh_script "$PEER_TMP/s.txt" <<EOS
wait-status "SSH: The server refused the channel" 40
wait-status "Server has closed the session" 20
quit
EOS
run_viewer "$REG" "$PEER_TMP/s.txt" refused 120
[ $RUN_CODE -eq 0 ] || fail "exit code $RUN_CODE"
grep -q "^SSH: The server refused the channel: .*Connection refused" "$PEER_TMP/refused.err" ||
  fail "the server's reason is not in the status line"

# sshd as shipped, with forwarding turned off.
peer_stop_last
start_sshd_stock "AllowTcpForwarding no"
ssh_auto_registry "$REG"
run_viewer "$REG" "$PEER_TMP/s.txt" prohibited 120
[ $RUN_CODE -eq 0 ] || fail "forwarding off: exit code $RUN_CODE"
echo PASS
