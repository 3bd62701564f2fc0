# Shared steps of the tunnel's peer tests: x11vnc on Xvfb behind OpenSSH's sshd (legacy
# algorithms), and one viewer run through the tunnel. Source after lib.sh.

# Registry lines of a tunnelled session to x11vnc through sshd, with the password in clear (the
# viewer stores it sealed at exit). $1: the password to seed.
ssh_registry() {
  make_registry "$1" '"ssh2"=dword:00000001' '"ssh2host"="127.0.0.1"' \
    "\"ssh2_port\"=dword:$(printf '%08x' "$SSH_PORT")" "\"ssh2user\"=\"$SSH_USER\"" \
    "\"ssh2password\"=\"${2:-$SSH_PASSWORD}\"" "\"host\"=\"127.0.0.1:$VNC_PORT\""
}

# The registry of a tunnelled session that starts at once ("auto"). $1 file, $2 password.
ssh_auto_registry() {
  ssh_registry "$1" "${2:-$SSH_PASSWORD}"
  echo '"auto"=dword:00000001' >>"$1"
}

# A script that trusts the host key and waits for the sign-on, then the lines on standard input.
# $1: the script file.
ssh_script() {
  {
    echo 'answer "SSH host key" press OK'
    echo 'wait-status "SSH: Authentication successful" 40'
    cat
  } >"$1"
}

# Runs the viewer on a registry with a script: stderr into $PEER_TMP/$3.err, exit code in RUN_CODE.
# $1 registry, $2 script file, $3 name, $4 seconds (default 90).
run_viewer() {
  # A home of the test's own: the user's known_hosts and agent are not the test's.
  mkdir -p "$PEER_TMP/home"
  HOME="$PEER_TMP/home" SSH_AUTH_SOCK="${VIEWER_AGENT:-}" timeout "${4:-90}" "$CORVALE" --headless --config "$1" --status-to-stderr --script "$2" \
    2>"$PEER_TMP/$3.err"
  RUN_CODE=$?
  echo "---- viewer $3 (exit $RUN_CODE)" >&2
  cat "$PEER_TMP/$3.err" >&2
}

# Starts sshd again on its earlier port and configuration (after the previous one was stopped).
restart_sshd() {
  setsid /usr/sbin/sshd -D -f "$SSH_DIR/sshd_config" -E "$SSH_DIR/sshd.log" &
  PEER_PIDS+=($!)
  wait_port "$SSH_PORT" 15 || { cat "$SSH_DIR/sshd.log" >&2; fail "sshd did not start again"; }
}

# Starts OpenSSH's sshd as shipped: no algorithm lines, host keys of the three default types
# (ed25519, ecdsa, rsa) made by ssh-keygen. Sets SSH_PORT and SSH_DIR. $1: optional extra config
# lines (an algorithm restriction, a sign-on method).
start_sshd_stock() {
  ensure_test_user
  SSH_DIR=$PEER_TMP/sshd
  mkdir -p "$SSH_DIR"
  local t
  for t in ed25519 ecdsa rsa; do
    [ -f "$SSH_DIR/ssh_host_${t}_key" ] || ssh-keygen -q -t $t -N '' -f "$SSH_DIR/ssh_host_${t}_key" ||
      fail "ssh-keygen failed"
  done
  run_sshd_on_a_free_port write_stock_sshd_config "${1:-}"
}

# The stock configuration with $1 added in front (sshd keeps the first value of a keyword, so
# $1 overrides the lines below); the next restart_sshd uses it.
write_stock_sshd_config() {
  cat >"$SSH_DIR/sshd_config" <<EOC
$1
Port $SSH_PORT
ListenAddress 127.0.0.1
HostKey $SSH_DIR/ssh_host_ed25519_key
HostKey $SSH_DIR/ssh_host_ecdsa_key
HostKey $SSH_DIR/ssh_host_rsa_key
PidFile $SSH_DIR/sshd.pid
UsePAM no
PasswordAuthentication yes
AllowTcpForwarding yes
AllowUsers $SSH_USER
EOC
}

# Starts Dropbear, the small SSH server of routers and embedded systems, with an ed25519 host
# key of its own, on a free port (three tried). Sets SSH_PORT and SSH_DIR; $@: more options.
start_dropbear() {
  ensure_test_user
  SSH_DIR=$PEER_TMP/dropbear
  mkdir -p "$SSH_DIR"
  [ -f "$SSH_DIR/ed25519_key" ] || dropbearkey -t ed25519 -f "$SSH_DIR/ed25519_key" >/dev/null 2>&1 ||
    fail "dropbearkey failed"
  listen_on_a_free_port dropbear SSH_PORT "$SSH_DIR/dropbear.log" 30 launch_dropbear "$@"
}
launch_dropbear() {
  setsid /usr/sbin/dropbear -F -E -p "127.0.0.1:$SSH_PORT" -r "$SSH_DIR/ed25519_key" -P "$SSH_DIR/pid" "$@" \
    >>"$SSH_DIR/dropbear.log" 2>&1 &
}
