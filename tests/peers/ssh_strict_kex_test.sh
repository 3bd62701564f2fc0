# Strict key exchange against OpenSSH's sshd, whose KEXINIT offers it: sshd agrees to the strict
# ordering, both sides start their sequence numbers again at NEWKEYS (sshd logs each reset), and
# the session runs through the tunnel.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$HERE_PEERS/ssh_lib.sh"
CORVALE=$1

start_xvfb 640x480x24
start_x11vnc
start_sshd "LogLevel DEBUG3"

REG=$PEER_TMP/reg
ssh_auto_registry "$REG"
ssh_script "$PEER_TMP/s.txt" <<EOS
wait-updates 1 40
quit
EOS
run_viewer "$REG" "$PEER_TMP/s.txt" strict
[ $RUN_CODE -eq 0 ] || fail "exit code $RUN_CODE"
log=$SSH_DIR/sshd.log
grep -q "will use strict KEX ordering" "$log" || { cat "$log" >&2; fail "sshd did not use strict key exchange"; }
grep -q "resetting send seqnr" "$log" || { cat "$log" >&2; fail "sshd did not reset its send sequence number"; }
grep -q "resetting read seqnr" "$log" || { cat "$log" >&2; fail "sshd did not reset its read sequence number"; }
grep -q "strict KEX violation" "$log" && { cat "$log" >&2; fail "sshd saw a strict key exchange violation"; }
grep -q "Corrupted MAC\|Bad packet length\|message authentication code incorrect" "$log" && fail "sshd saw a damaged packet"
echo PASS
