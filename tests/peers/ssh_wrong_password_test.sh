# A wrong stored SSH password is sent again after every failure until the server gives up and
# closes the connection.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$HERE_PEERS/ssh_lib.sh"
CORVALE=$1

start_xvfb 800x600x24
start_x11vnc
start_sshd "MaxAuthTries 4"

REG=$PEER_TMP/reg
ssh_registry "$REG" "not-the-password"
echo '"auto"=dword:00000001' >>"$REG"
cat >"$PEER_TMP/s.txt" <<EOS
answer "SSH host key" press OK
wait-status "SSH: Your password is not valid" 40
wait-status "Server has closed the session" 60
quit
EOS
run_viewer "$REG" "$PEER_TMP/s.txt" wrong 120
[ $RUN_CODE -eq 0 ] || fail "exit code $RUN_CODE"
tries=$(grep -c "SSH: Your password is not valid" "$PEER_TMP/wrong.err")
[ "$tries" -ge 3 ] || fail "only $tries failed attempts before the server closed"
grep -q "SSH: Authentication successful" "$PEER_TMP/wrong.err" && fail "signed on with a wrong password"
cat "$SSH_DIR/sshd.log" >&2
echo PASS
