# The tunnel through Dropbear, the SSH server of many routers and small devices: signs on with a
# password, agrees on today's algorithms and shows the X server's screen.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$HERE_PEERS/ssh_lib.sh"
CORVALE=$1

start_xvfb 1024x768x24
start_desktop_content
start_x11vnc
start_dropbear

REG=$PEER_TMP/reg
ssh_auto_registry "$REG"
ssh_script "$PEER_TMP/s.txt" <<EOS
wait-updates 1 40
snapshot framebuffer $PEER_TMP/fb.png
quit
EOS
run_viewer "$REG" "$PEER_TMP/s.txt" dropbear
[ $RUN_CODE -eq 0 ] || fail "exit code $RUN_CODE"
grep -q "SSH: curve25519-sha256, ssh-ed25519, chacha20-poly1305@openssh.com" "$PEER_TMP/dropbear.err" ||
  fail "the agreed algorithms are not today's"
grep -q "Password auth succeeded for '$SSH_USER'" "$SSH_DIR/dropbear.log" || fail "dropbear saw no password sign-on"
x_screenshot "$PEER_TMP/screen.png"
compare_pictures "$PEER_TMP/fb.png" "$PEER_TMP/screen.png" --min 99.9 || fail "framebuffer differs from the screen"
echo PASS
