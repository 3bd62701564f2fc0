# The tunnel against OpenSSH's sshd as shipped (no algorithm settings, host keys of all three
# default types): signs on with a password, agrees on today's algorithms, and shows the X
# server's screen; the ed25519 key is remembered under its type and accepted on the next run.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$HERE_PEERS/ssh_lib.sh"
CORVALE=$1

start_xvfb 1024x768x24
start_desktop_content
start_x11vnc
start_sshd_stock

REG=$PEER_TMP/reg
ssh_auto_registry "$REG"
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
grep -q "SSH: curve25519-sha256, ssh-ed25519, chacha20-poly1305@openssh.com" "$PEER_TMP/first.err" ||
  fail "the agreed algorithms are not today's"
expected=$(ssh-keygen -l -E sha256 -f "$SSH_DIR/ssh_host_ed25519_key.pub" | awk '{print $2}')
grep -qF "$expected" "$PEER_TMP/first.err" || fail "fingerprint differs from ssh-keygen's $expected"
x_screenshot "$PEER_TMP/screen.png"
compare_pictures "$PEER_TMP/fb.png" "$PEER_TMP/screen.png" --min 99.9 || fail "framebuffer differs from the screen"
# The remembered record is the key blob, which begins with its type.
type_hex=$(printf 'ssh-ed25519' | od -An -tx1 | tr -d ' \n' | sed 's/../&,/g; s/,$//')
grep -q '^"hostkey:127.0.0.1:'"$SSH_PORT"'"=hex:00,00,00,0b,'"$type_hex" "$REG" || fail "ed25519 key not remembered"

cat >"$PEER_TMP/s2.txt" <<EOS
wait-status "SSH: Authentication successful" 40
wait-updates 1 40
quit
EOS
run_viewer "$REG" "$PEER_TMP/s2.txt" second
[ $RUN_CODE -eq 0 ] || fail "second run: exit code $RUN_CODE"
grep -q '^message box' "$PEER_TMP/second.err" && fail "second run asked or warned"

# A fresh registry, the server's key in the user's known_hosts (hashed by ssh-keygen -H): trusted
# without a question. Then a known_hosts entry with another ed25519 key: refused as changed.
mkdir -p "$PEER_TMP/home/.ssh"
KH=$PEER_TMP/home/.ssh/known_hosts
echo "[127.0.0.1]:$SSH_PORT $(cut -d' ' -f1,2 "$SSH_DIR/ssh_host_ed25519_key.pub")" >"$KH"
ssh-keygen -q -H -f "$KH" >/dev/null 2>&1 || fail "ssh-keygen -H failed"
grep -q '^|1|' "$KH" || fail "known_hosts not hashed"
REG3=$PEER_TMP/reg3
ssh_registry "$REG3"
echo '"auto"=dword:00000001' >>"$REG3"
run_viewer "$REG3" "$PEER_TMP/s2.txt" known
[ $RUN_CODE -eq 0 ] || fail "known_hosts run: exit code $RUN_CODE"
grep -q '^message box' "$PEER_TMP/known.err" && fail "asked about a key listed in known_hosts"
ssh-keygen -q -t ed25519 -N '' -f "$PEER_TMP/other_key" || fail "ssh-keygen failed"
echo "[127.0.0.1]:$SSH_PORT $(cut -d' ' -f1,2 "$PEER_TMP/other_key.pub")" >"$KH"
REG4=$PEER_TMP/reg4
ssh_registry "$REG4"
echo '"auto"=dword:00000001' >>"$REG4"
cat >"$PEER_TMP/s4.txt" <<EOS
wait-status "SSH: The server's host key is not accepted" 40
quit
EOS
run_viewer "$REG4" "$PEER_TMP/s4.txt" contradicted
[ $RUN_CODE -eq 0 ] || fail "contradicted run: exit code $RUN_CODE"
grep -q '^message box "Warning": The host key of the SSH server has changed' "$PEER_TMP/contradicted.err" ||
  fail "a key contradicting known_hosts was not refused as changed"
rm -f "$KH"
echo PASS
