# A whole RFB session through the SSH tunnel: the first run accepts the new host key, the
# framebuffer matches the X server's screen and the password is stored sealed; the second run
# connects with the remembered key and asks nothing.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$HERE_PEERS/ssh_lib.sh"
CORVALE=$1

start_xvfb 1024x768x24
start_desktop_content
start_x11vnc
start_sshd

REG=$PEER_TMP/reg
ssh_registry "$REG"
# The viewer connects at start-up when "auto" is set.
echo '"auto"=dword:00000001' >>"$REG"
cat >"$PEER_TMP/s1.txt" <<EOS
answer "SSH host key" press OK
wait-status "SSH: Authentication successful" 40
wait-updates 1 40
wait-ms 1500
snapshot framebuffer $PEER_TMP/fb.png
quit
EOS
run_viewer "$REG" "$PEER_TMP/s1.txt" first
[ $RUN_CODE -eq 0 ] || fail "first run: exit code $RUN_CODE"
grep -q '^message box "SSH host key": .*SHA256:' "$PEER_TMP/first.err" || fail "no host key question"
expected=$(ssh-keygen -l -E sha256 -f "$SSH_DIR/ssh_host_dsa_key.pub" | awk '{print $2}')
grep -qF "$expected" "$PEER_TMP/first.err" || fail "fingerprint differs from ssh-keygen's $expected"
grep -q "SSH: Send client version" "$PEER_TMP/first.err" || fail "no identification line"
x_screenshot "$PEER_TMP/screen.png"
compare_pictures "$PEER_TMP/fb.png" "$PEER_TMP/screen.png" --min 99.9 || fail "framebuffer differs from the screen"
cat "$REG" >&2
grep -q "$SSH_PASSWORD" "$REG" && fail "SSH password stored in clear"
grep -q '^"ssh2password"=hex:' "$REG" || fail "SSH password not sealed"
grep -q '^"hostkey:127.0.0.1:'"$SSH_PORT"'"=hex:' "$REG" || fail "host key not remembered"

# Second run: the remembered key is accepted without a question.
cat >"$PEER_TMP/s2.txt" <<EOS
wait-status "SSH: Authentication successful" 40
wait-updates 1 40
quit
EOS
run_viewer "$REG" "$PEER_TMP/s2.txt" second
[ $RUN_CODE -eq 0 ] || fail "second run: exit code $RUN_CODE"
grep -q '^message box' "$PEER_TMP/second.err" && fail "second run asked or warned"
echo PASS
