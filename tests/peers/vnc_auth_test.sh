# VNC authentication against x11vnc -passwd: a stored password (3.8), a password given in the
# dialog (3.3), and a wrong stored password that fails without hanging.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
CORVALE=$1

start_xvfb 800x600x24
start_desktop_content

run_viewer() { # registry-file script-file
  timeout 60 "$CORVALE" --headless --config "$1" --status-to-stderr --encodings 1,0 \
    --script "$2" "127.0.0.1:$VNC_PORT" 2>"$PEER_TMP/err.txt"
  local code=$?
  cat "$PEER_TMP/err.txt" >&2
  return $code
}

# 3.8, password stored in the registry.
start_x11vnc -passwd secret12
make_registry "$PEER_TMP/reg1" '"vncpass"="secret12"'
printf 'wait-status "Password accepted" 20\nwait-updates 1 30\nsnapshot framebuffer %s/fb1.png\nquit\n' "$PEER_TMP" >"$PEER_TMP/s1.txt"
run_viewer "$PEER_TMP/reg1" "$PEER_TMP/s1.txt" || fail "stored password: exit code $?"
x_screenshot "$PEER_TMP/screen.png"
compare_pictures "$PEER_TMP/fb1.png" "$PEER_TMP/screen.png" --min 99.9 || fail "stored password: picture differs"

# Wrong stored password: the failure is shown and the program still ends when asked.
make_registry "$PEER_TMP/reg2" '"vncpass"="wrongpw1"'
printf 'wait-status "Wrong VNC Server Password" 20\nquit\n' >"$PEER_TMP/s2.txt"
run_viewer "$PEER_TMP/reg2" "$PEER_TMP/s2.txt" || fail "wrong password: exit code $?"
peer_stop_last

# 3.3 server, password typed into the dialog.
start_x11vnc -passwd secret12 -rfbversion 3.3
make_registry "$PEER_TMP/reg3"
cat >"$PEER_TMP/s3.txt" <<EOS
answer "VNC Server Password" set 1002 "secret12" press OK
wait-status "Password accepted" 20
wait-updates 1 30
quit
EOS
run_viewer "$PEER_TMP/reg3" "$PEER_TMP/s3.txt" || fail "dialog password on 3.3: exit code $?"
echo PASS
