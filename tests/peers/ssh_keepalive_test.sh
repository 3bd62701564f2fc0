# sshd as shipped with ClientAliveInterval: its keep-alive requests want a reply, and the viewer
# answers each with a failure (as RFC 4254 asks of a request it does not grant), so sshd keeps
# the tunnel of an idle desktop open instead of dropping it as a client that does not respond.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$HERE_PEERS/ssh_lib.sh"
CORVALE=$1

start_xvfb 800x600x24
start_x11vnc
# A keep-alive a second; without answers sshd drops the client after four (the slack is for a
# loaded machine: each answer only has to come within about three seconds).
start_sshd_stock "ClientAliveInterval 1
ClientAliveCountMax 3
LogLevel DEBUG"

REG=$PEER_TMP/reg
ssh_auto_registry "$REG"
ssh_script "$PEER_TMP/s.txt" <<EOS
wait-status "Server has closed the session" 120
quit
EOS
mkdir -p "$PEER_TMP/home"
HOME="$PEER_TMP/home" SSH_AUTH_SOCK= setsid "$CORVALE" --headless --config "$REG" --status-to-stderr \
  --script "$PEER_TMP/s.txt" 2>"$PEER_TMP/viewer.err" &
VIEWER=$!
PEER_PIDS+=($VIEWER)

# Six keep-alives answered: sshd would have dropped a client that left four unanswered.
answered() { grep -c "for keepalive" "$SSH_DIR/sshd.log"; }
for _ in $(seq 1 900); do
  [ "$(answered)" -ge 6 ] && break
  grep -q "Timeout, client not responding" "$SSH_DIR/sshd.log" && break
  kill -0 $VIEWER 2>/dev/null || break
  $PY -c 'import time; time.sleep(0.1)'
done
grep -q "Timeout, client not responding" "$SSH_DIR/sshd.log" && fail "sshd dropped the viewer as not responding"
[ "$(answered)" -ge 6 ] || fail "only $(answered) keep-alives answered"
kill -0 $VIEWER 2>/dev/null || fail "the viewer ended"
grep -q "Server has closed the session" "$PEER_TMP/viewer.err" && fail "the session ended"
echo PASS
