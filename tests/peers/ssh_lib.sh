# Shared steps of the tunnel's peer tests: x11vnc on Xvfb behind OpenSSH's sshd (legacy
# algorithms), and one viewer run through the tunnel. Source after lib.sh.

# Registry lines of a tunnelled session to x11vnc through sshd, with the password in clear (the
# viewer stores it sealed at exit). $1: the password to seed.
ssh_registry() {
  make_registry "$1" '"ssh2"=dword:00000001' '"ssh2host"="127.0.0.1"' \
    "\"ssh2_port\"=dword:$(printf '%08x' "$SSH_PORT")" "\"ssh2user\"=\"$SSH_USER\"" \
    "\"ssh2password\"=\"${2:-$SSH_PASSWORD}\"" "\"host\"=\"127.0.0.1:$VNC_PORT\""
}

# Runs the viewer on a registry with a script: stderr into $PEER_TMP/$3.err, exit code in RUN_CODE.
# $1 registry, $2 script file, $3 name, $4 seconds (default 90).
run_viewer() {
  timeout "${4:-90}" "$CORVALE" --headless --config "$1" --status-to-stderr --script "$2" \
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
