# A key exchange started by the server in the middle of a session (sshd's RekeyLimit): the
# session goes on under the new keys and the framebuffer still matches the screen.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$HERE_PEERS/ssh_lib.sh"
CORVALE=$1

start_xvfb 1024x768x24
start_desktop_content
start_x11vnc
start_sshd "RekeyLimit 64K
LogLevel DEBUG1"

REG=$PEER_TMP/reg
ssh_auto_registry "$REG"
ssh_script "$PEER_TMP/s.txt" <<EOS
wait-updates 1 60
wait-ms 1500
snapshot framebuffer $PEER_TMP/fb.png
quit
EOS
# Raw pixels: the first update alone is far beyond the limit.
timeout 120 "$CORVALE" --headless --config "$REG" --status-to-stderr --encodings 0 --script "$PEER_TMP/s.txt" \
  2>"$PEER_TMP/rekey.err"
code=$?
cat "$PEER_TMP/rekey.err" >&2
[ $code -eq 0 ] || fail "exit code $code"
# The server did start new exchanges after the sign-on.
rekeys=$(sed -n '/Accepted password/,$p' "$SSH_DIR/sshd.log" | grep -c "SSH2_MSG_KEXINIT sent")
echo "key exchanges after sign-on: $rekeys" >&2
[ "$rekeys" -ge 1 ] || { cat "$SSH_DIR/sshd.log" >&2; fail "the server started no new key exchange"; }
x_screenshot "$PEER_TMP/screen.png"
compare_pictures "$PEER_TMP/fb.png" "$PEER_TMP/screen.png" --min 99.9 || fail "framebuffer differs from the screen"
echo PASS
