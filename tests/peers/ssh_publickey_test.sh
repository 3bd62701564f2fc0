# Sign-on without the password against OpenSSH's sshd as shipped: with keys of a real ssh-agent
# (ed25519, and RSA signed as rsa-sha2-512; also with no user name stored, typed in the sign-on
# dialog), with an unencrypted ed25519 key file, a
# passphrase-protected key file refused with a message that points to the agent, and a server
# that takes only publickey and keyboard-interactive (PAM), answered with the stored password.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$HERE_PEERS/ssh_lib.sh"
CORVALE=$1

start_xvfb 1024x768x24
start_desktop_content
start_x11vnc
# sshd reads authorized_keys as the user: a directory of the test's own that the user can read.
chmod 711 "$PEER_TMP"
AUTH=$PEER_TMP/auth
mkdir -p "$AUTH" && chmod 755 "$AUTH"
KEYS=$PEER_TMP/keys
mkdir -p "$KEYS"
for k in ed rsa file; do
  t=ed25519; [ $k = rsa ] && t=rsa
  ssh-keygen -q -t $t -N '' -C $k -f "$KEYS/$k" || fail "ssh-keygen failed"
done
ssh-keygen -q -t ed25519 -N 'a passphrase' -C locked -f "$KEYS/locked" || fail "ssh-keygen failed"

setsid ssh-agent -D -a "$PEER_TMP/agent.sock" >"$PEER_TMP/agent.out" &
PEER_PIDS+=($!)
for i in $(seq 100); do [ -S "$PEER_TMP/agent.sock" ] && break; sleep 0.1; done
[ -S "$PEER_TMP/agent.sock" ] || fail "ssh-agent did not start"
SSH_AUTH_SOCK=$PEER_TMP/agent.sock ssh-add -q "$KEYS/ed" "$KEYS/rsa" || fail "ssh-add failed"
# sshd last: it is the peer that each run stops and starts again.
start_sshd_stock

# $1 name, $2 key authorised, $3 agent socket or "", $4 extra registry line, $5 sshd lines
signon_run() {
  install -m 600 -o "$SSH_USER" "$2" "$AUTH/authorized_keys"
  peer_stop_last
  # StrictModes would refuse any file below /tmp (world-writable); the test owns its directory.
  write_stock_sshd_config "StrictModes no
PubkeyAuthentication yes
AuthorizedKeysFile $AUTH/authorized_keys
$5"
  restart_sshd
  REG=$PEER_TMP/reg-$1
  ssh_registry "$REG" "${PASSWORD_FOR_RUN:-wrong-password}"
  echo '"auto"=dword:00000001' >>"$REG"
  [ -n "$4" ] && echo "$4" >>"$REG"
  # TYPED_USER=1: nothing stored; the user types the user name (and no password) in the dialog.
  local typed=""
  if [ -n "${TYPED_USER:-}" ]; then
    sed -i '/"ssh2user"=/d; /"ssh2password"=/d' "$REG"
    typed="answer \"SSH2 Sign On\" set 1002 \"$SSH_USER\" set 1003 \"\" press OK"
  fi
  cat >"$PEER_TMP/s-$1.txt" <<EOS
answer "SSH host key" press OK
$typed
wait-status "SSH: Authentication successful" 40
wait-updates 1 40
wait-ms 1500
snapshot framebuffer $PEER_TMP/fb-$1.png
quit
EOS
  VIEWER_AGENT=$3 run_viewer "$REG" "$PEER_TMP/s-$1.txt" "$1"
  [ $RUN_CODE -eq 0 ] || { tail -20 "$SSH_DIR/sshd.log" >&2; fail "$1: exit code $RUN_CODE"; }
}

# Passwords are refused by this server in the first runs: only a key can sign on.
NO_PASSWORD="PasswordAuthentication no
KbdInteractiveAuthentication no"
signon_run agent-ed25519 "$KEYS/ed.pub" "$PEER_TMP/agent.sock" "" "$NO_PASSWORD"
grep -q "SSH: curve25519-sha256, ssh-ed25519, chacha20-poly1305@openssh.com" "$PEER_TMP/agent-ed25519.err" ||
  fail "the agreed algorithms are not today's"
x_screenshot "$PEER_TMP/screen.png"
compare_pictures "$PEER_TMP/fb-agent-ed25519.png" "$PEER_TMP/screen.png" --min 99.9 ||
  fail "framebuffer differs from the screen"
signon_run agent-rsa "$KEYS/rsa.pub" "$PEER_TMP/agent.sock" "" "$NO_PASSWORD"
accepted=$(grep -c "Accepted publickey for $SSH_USER" "$SSH_DIR/sshd.log")
TYPED_USER=1 signon_run typed-user "$KEYS/ed.pub" "$PEER_TMP/agent.sock" "" "$NO_PASSWORD"
grep -q '^dialog "SSH2 Sign On"' "$PEER_TMP/typed-user.err" || fail "typed-user: no sign-on dialog"
[ "$(grep -c "Accepted publickey for $SSH_USER" "$SSH_DIR/sshd.log")" -eq $((accepted + 1)) ] ||
  fail "typed-user: the agent's key did not sign on as the typed user"
grep -q "Accepted publickey for $SSH_USER.*RSA" "$SSH_DIR/sshd.log" || fail "the RSA key did not sign on"
signon_run keyfile "$KEYS/file.pub" "" "\"ssh2keyfile\"=\"$KEYS/file\"" "$NO_PASSWORD"

# A passphrase-protected file: the user is told to use the agent; the password signs on.
PASSWORD_FOR_RUN=$SSH_PASSWORD signon_run locked "$KEYS/file.pub" "" "\"ssh2keyfile\"=\"$KEYS/locked\"" ""
grep -q 'message box "SSH key file": .*passphrase.*agent' "$PEER_TMP/locked.err" || fail "no passphrase message"

# publickey and keyboard-interactive only (PAM asks for the password).
PASSWORD_FOR_RUN=$SSH_PASSWORD signon_run kbdint "$KEYS/rsa.pub" "" "" "PasswordAuthentication no
KbdInteractiveAuthentication yes
UsePAM yes"
grep -q "Accepted keyboard-interactive/pam for $SSH_USER" "$SSH_DIR/sshd.log" || fail "no keyboard-interactive sign-on"
echo PASS
