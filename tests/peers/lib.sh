# Shared helpers for tests that start real servers on 127.0.0.1. Source it; call peer_cleanup
# on exit (it is trapped here). Every server is started with setsid and stopped by its PID.
set -u
PEER_PIDS=()
PEER_TMP=$(mktemp -d /tmp/corvale-peer.XXXXXX)
PY=/usr/bin/python3
CONVERT=/usr/bin/convert
HERE_PEERS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# Whether PID $1 is still a process this test started (our child). A peer that ended long ago
# may have left its number to another test's process (numbers wrap quickly on a busy machine):
# that one must never be stopped from here. The child of this shell, which is a subshell's own
# ($BASHPID) when the peer was started and is stopped inside "( ... )", as bench/session does.
peer_is_ours() {
  [ -n "$1" ] && [ "$(ps -o ppid= -p "$1" 2>/dev/null | tr -d ' ')" = "$BASHPID" ]
}

peer_cleanup() {
  local pid i alive
  disown -a 2>/dev/null
  for pid in "${PEER_PIDS[@]:-}"; do
    peer_is_ours "$pid" && kill "$pid" 2>/dev/null
  done
  for ((i = 0; i < 20; i++)); do
    alive=0
    for pid in "${PEER_PIDS[@]:-}"; do
      peer_is_ours "$pid" && alive=1
    done
    [ $alive -eq 0 ] && break
    sleep 0.1
  done
  for pid in "${PEER_PIDS[@]:-}"; do
    peer_is_ours "$pid" && kill -9 "$pid" 2>/dev/null
  done
  [ -n "${KEEP_PEER_TMP:-}" ] || rm -rf "$PEER_TMP"
}
trap peer_cleanup EXIT

# Fails the test: says what was wrong, then what it saw (the tail of every server log and viewer
# stderr in the test's directory), and keeps that directory, with its snapshots, for reading.
fail() {
  echo "FAIL: $*" >&2
  local f
  for f in "$PEER_TMP"/*.log "$PEER_TMP"/*.err "$PEER_TMP"/*err*.txt "$PEER_TMP"/*/*.log; do
    [ -s "$f" ] || continue
    echo "---- last lines of $f" >&2
    tail -n 40 "$f" >&2
  done
  KEEP_PEER_TMP=1
  echo "---- kept for reading: $PEER_TMP ($(cd "$PEER_TMP" && ls *.png 2>/dev/null | tr '\n' ' '))" >&2
  exit 1
}

# A TCP port nobody uses now, drawn at random below the kernel's range for outgoing connections
# (so a viewer's own connection never takes it) and away from the ports other tests drew.
free_port() {
  $PY -c '
import random, socket
for _ in range(200):
    port = random.randrange(20000, 32000)
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", port))
    except OSError:
        continue
    finally:
        s.close()
    print(port)
    break
'
}

# Waits until something listens on 127.0.0.1:$1 (at most $2 seconds, default 15).
wait_port() {
  local port=$1 limit=${2:-15} i
  for ((i = 0; i < limit * 10; i++)); do
    $PY -c "import socket,sys; s=socket.socket(); s.settimeout(0.2); sys.exit(0 if s.connect_ex(('127.0.0.1',$port))==0 else 1)" && return 0
    sleep 0.1
  done
  return 1
}

# Starts Xvfb on a free display number: sets XDISPLAY (":N"). A number counts as free when
# neither its lock file nor its socket exists (a server still shutting down keeps one of them),
# and it is ours only when the lock file names our server's PID: two tests that pick the same
# number at once can then never share a display.
start_xvfb() {
  local geometry=${1:-1024x768x24} n i tries pid owner
  n=$((100 + RANDOM % 800))
  for ((tries = 0; tries < 100; tries++, n = n >= 899 ? 100 : n + 1)); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    # -noreset: the server would otherwise reset (and drop the root picture) whenever its last
    # client leaves, as the readiness probe below does.
    setsid Xvfb ":$n" -screen 0 "$geometry" -nolisten tcp -noreset >"$PEER_TMP/xvfb$n.log" 2>&1 &
    pid=$!
    for ((i = 0; i < 300; i++)); do
      kill -0 $pid 2>/dev/null || break
      owner=$(tr -dc 0-9 2>/dev/null <"/tmp/.X$n-lock")
      [ -n "$owner" ] && [ "$owner" != "$pid" ] && break # another test's server has it
      [ "$owner" = "$pid" ] && [ -e "/tmp/.X11-unix/X$n" ] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && break
      sleep 0.1
    done
    if kill -0 $pid 2>/dev/null && [ "$(tr -dc 0-9 2>/dev/null <"/tmp/.X$n-lock")" = "$pid" ] &&
      DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
      PEER_PIDS+=($pid)
      XDISPLAY=":$n"
      # A plain coloured root window (xsetroot's colour does not stick on Xvfb).
      $CONVERT -size 64x64 xc:'#336699' "$PEER_TMP/root.png" && DISPLAY=$XDISPLAY display -window root "$PEER_TMP/root.png" >/dev/null 2>&1
      return 0
    fi
    peer_is_ours $pid && kill $pid 2>/dev/null
    wait $pid 2>/dev/null
  done
  fail "Xvfb did not start on any of 100 display numbers"
}

# Waits until a window whose name or class matches $1 is mapped (viewable) on $XDISPLAY (at most $2
# seconds, default 30).
wait_window() {
  local name=$1 limit=${2:-30} i
  for ((i = 0; i < limit * 10; i++)); do
    DISPLAY=$XDISPLAY xdotool search --onlyvisible --name "$name" >/dev/null 2>&1 && return 0
    DISPLAY=$XDISPLAY xdotool search --onlyvisible --class "$name" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "window \"$name\" did not appear on $XDISPLAY within $limit s"
}

# Waits until the X screen stops changing (three equal screenshots in a row, at most $1 seconds,
# default 30), so a server started now sends the finished picture.
wait_screen_settled() {
  local limit=${1:-30} last="" same=0 sum i
  for ((i = 0; i < limit * 5; i++)); do
    sum=$(xwd -root -silent -display "$XDISPLAY" 2>/dev/null | md5sum)
    if [ "$sum" = "$last" ]; then
      same=$((same + 1))
      [ $same -ge 2 ] && return 0
    else
      same=0
      last=$sum
    fi
    sleep 0.2
  done
  fail "the screen of $XDISPLAY kept changing for $limit s"
}

# Starts a static test picture on the X display (an xterm with fixed text and a few shapes).
start_desktop_content() {
  DISPLAY=$XDISPLAY setsid xterm -geometry 70x20+20+20 -bg white -fg black -e \
    bash -c 'printf "Corvale peer test\n0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ\nabcdefghijklmnopqrstuvwxyz\n"; for c in 31 32 33 34 35 36; do printf "\033[${c}m colour $c \033[0m"; done; echo; stty -echo; exec sleep 100000' \
    >"$PEER_TMP/xterm.log" 2>&1 &
  PEER_PIDS+=($!)
  DISPLAY=$XDISPLAY setsid xlogo -geometry 150x150+700+400 >"$PEER_TMP/xlogo.log" 2>&1 &
  PEER_PIDS+=($!)
  wait_window xterm
  wait_window xlogo
  wait_screen_settled
}

# Starts x11vnc on the display: sets VNC_PORT. Extra arguments are passed on.
start_x11vnc() {
  listen_on_a_free_port x11vnc VNC_PORT "$PEER_TMP/x11vnc.log" 20 launch_x11vnc "$@"
}
launch_x11vnc() {
  setsid x11vnc -display "$XDISPLAY" -localhost -rfbport "$VNC_PORT" -forever -shared -nocursor -quiet \
    -nopw "$@" >"$PEER_TMP/x11vnc.log" 2>&1 &
}

# Starts a server on a port nobody uses, three ports tried (a port another test took meanwhile
# makes the server give up). $1 the server's name, $2 the variable that gets the port, $3 its log
# (shown when it fails), $4 seconds to wait for it to listen; then the function that starts it in
# the background on that port, and its arguments. Its PID is kept in PEER_PIDS.
listen_on_a_free_port() {
  local name=$1 portvar=$2 log=$3 seconds=$4 attempt pid
  shift 4
  for attempt in 1 2 3; do
    printf -v "$portvar" '%s' "$(free_port)"
    "$@"
    pid=$!
    PEER_PIDS+=($pid)
    # Listening, and it is ours.
    wait_port "${!portvar}" "$seconds" && kill -0 $pid 2>/dev/null && return 0
  done
  cat "$log" >&2
  fail "$name did not start (three ports tried)"
}

# Starts an X server that is also a VNC server (TigerVNC's, TightVNC's) without authentication:
# sets XDISPLAY and VNC_PORT. $1: the program, $2: geometry; further arguments are passed on
# after the display, geometry, depth and port. Display numbers are taken as for Xvfb (free:
# neither lock nor socket; ours: the lock file names our server).
start_x_vnc_server() {
  local program=$1 geometry=$2 n i tries pid owner
  shift 2
  n=$((100 + RANDOM % 800))
  for ((tries = 0; tries < 100; tries++, n = n >= 899 ? 100 : n + 1)); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    VNC_PORT=$(free_port)
    setsid "$program" ":$n" -geometry "$geometry" -depth 24 -rfbport "$VNC_PORT" "$@" >"$PEER_TMP/${program,,}.log" 2>&1 &
    pid=$!
    for ((i = 0; i < 300; i++)); do
      kill -0 $pid 2>/dev/null || break
      owner=$(tr -dc 0-9 2>/dev/null <"/tmp/.X$n-lock")
      [ -n "$owner" ] && [ "$owner" != "$pid" ] && break # another test's server has it
      [ "$owner" = "$pid" ] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && break
      sleep 0.1
    done
    if kill -0 $pid 2>/dev/null && [ "$(tr -dc 0-9 2>/dev/null <"/tmp/.X$n-lock")" = "$pid" ]; then
      PEER_PIDS+=($pid)
      XDISPLAY=":$n"
      # Listening, and it is ours: a port another test took meanwhile makes it give up.
      wait_port "$VNC_PORT" 30 && kill -0 $pid 2>/dev/null && return 0
      cat "$PEER_TMP/${program,,}.log" >&2
      fail "$program did not listen on its port"
    fi
    peer_is_ours $pid && kill $pid 2>/dev/null
    wait $pid 2>/dev/null
  done
  fail "$program did not start on any of 100 display numbers"
}

# TigerVNC's X server: $1 geometry (default 1024x768), further arguments passed on; -noreset, as
# for Xvfb.
start_tigervnc() {
  local geometry=${1:-1024x768}
  shift || true
  start_x_vnc_server Xtigervnc "$geometry" -interface 127.0.0.1 -localhost -SecurityTypes None -AlwaysShared \
    -nolisten tcp -UseBlacklist=0 -noreset "$@"
}

# TightVNC's X server (1.3, whose Tight encoder is the original one): $1 geometry. It draws the
# pointer into its framebuffer, which the X server's own screenshot does not show.
start_tightvnc() {
  start_x_vnc_server Xtightvnc "${1:-1024x768}" -localhost -nolisten tcp -fp /usr/share/fonts/X11/misc/
}

# The same at 1024 x 768; arguments are passed on.
start_xtigervnc() {
  start_tigervnc 1024x768 "$@"
}

# Writes the X server's screen as PNG.
x_screenshot() {
  xwd -root -silent -display "$XDISPLAY" | $CONVERT xwd:- "$1"
}

# compare.py wrapper: match percentage of two pictures (see compare.py for the options).
compare_pictures() {
  $PY "$HERE_PEERS/compare.py" "$@"
}

# A fresh registry file with the given lines under the viewer's key.
make_registry() {
  local file=$1; shift
  {
    echo '[HKEY_LOCAL_MACHINE\Software\BRELLIN\QARV]'
    local line
    for line in "$@"; do echo "$line"; done
  } >"$file"
}

# One headless session of viewer $1 with the server at VNC_PORT: $3 colours, $4 encodings (or
# "default"), its framebuffer after the first update in $PEER_TMP/$2.png. Fails the test on a
# non-zero exit or a decoder error. VIEWER_ARGS: more options for the viewer.
snapshot_session() {
  local corvale=$1 name=$2 colours=$3 enc=$4 encargs=()
  printf 'wait-updates 1 30\nsnapshot framebuffer %s\nquit\n' "$PEER_TMP/$name.png" >"$PEER_TMP/$name.txt"
  make_registry "$PEER_TMP/$name.reg"
  [ "$enc" = default ] || encargs=(--encodings "$enc")
  # shellcheck disable=SC2086
  timeout 60 "$corvale" --headless --config "$PEER_TMP/$name.reg" --status-to-stderr --colours "$colours" \
    "${encargs[@]}" ${VIEWER_ARGS:-} --script "$PEER_TMP/$name.txt" "127.0.0.1:$VNC_PORT" 2>"$PEER_TMP/$name.err"
  local code=$?
  [ $code -eq 0 ] || { cat "$PEER_TMP/$name.err" >&2; fail "$name: viewer exit code $code"; }
  ! grep -q "Error" "$PEER_TMP/$name.err" || fail "$name: a decoder error"
}

# Starts OpenSSH's sshd with only the legacy algorithms the viewer speaks: sets SSH_PORT and
# SSH_DIR (host key in $SSH_DIR/ssh_host_dsa_key). The user vnctest/vncpass123 is created if
# missing. $1: optional extra config lines.
SSH_USER=vnctest
SSH_PASSWORD=vncpass123
# The test user is the machine's, shared by every tunnel test (legacy and stock sshd alike):
# created under a lock, so two tests starting at once never race in useradd or chpasswd (both
# fail while another holds /etc/passwd's or /etc/shadow's lock, as on a fresh machine).
ensure_test_user() {
  [ "$(id -u)" -eq 0 ] || fail "sshd peer needs root (to create the test user)"
  mkdir -p /run/sshd && chmod 755 /run/sshd
  (
    flock 9
    id "$SSH_USER" >/dev/null 2>&1 || useradd -m -s /bin/bash "$SSH_USER" || exit 1
    echo "$SSH_USER:$SSH_PASSWORD" | chpasswd || exit 2
  ) 9>/tmp/corvale-test-user.lock || fail "could not create the test user $SSH_USER"
}

start_sshd() {
  ensure_test_user
  SSH_DIR=$PEER_TMP/sshd
  mkdir -p "$SSH_DIR"
  [ -f "$SSH_DIR/ssh_host_dsa_key" ] || ssh-keygen -q -t dsa -N '' -f "$SSH_DIR/ssh_host_dsa_key" || fail "ssh-keygen failed"
  run_sshd_on_a_free_port write_legacy_sshd_config "${1:-}"
}

# The legacy configuration (DSA host key, group1, 3DES, HMAC-SHA1) on $SSH_PORT, $1 appended.
write_legacy_sshd_config() {
  cat >"$SSH_DIR/sshd_config" <<EOC
Port $SSH_PORT
ListenAddress 127.0.0.1
HostKey $SSH_DIR/ssh_host_dsa_key
PidFile $SSH_DIR/sshd.pid
KexAlgorithms diffie-hellman-group1-sha1
HostKeyAlgorithms ssh-dss
Ciphers 3des-cbc
MACs hmac-sha1
Compression no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication no
AuthorizedKeysFile none
PermitRootLogin no
PermitEmptyPasswords no
AllowUsers $SSH_USER
UsePAM no
AllowTcpForwarding yes
PermitOpen any
X11Forwarding no
${1:-}
EOC
}

# Starts sshd with the configuration that $1 writes (its arguments after it) on a free port,
# trying three: a port another test took meanwhile makes sshd give up. Sets SSH_PORT.
run_sshd_on_a_free_port() {
  listen_on_a_free_port sshd SSH_PORT "$SSH_DIR/sshd.log" 30 launch_sshd "$@"
}
launch_sshd() {
  "$@"
  setsid /usr/sbin/sshd -D -f "$SSH_DIR/sshd_config" -E "$SSH_DIR/sshd.log" &
}

# Replaces the sshd host key with a new one (the server "changed its key"); restart needed.
new_sshd_host_key() {
  rm -f "$SSH_DIR/ssh_host_dsa_key" "$SSH_DIR/ssh_host_dsa_key.pub"
  ssh-keygen -q -t dsa -N '' -f "$SSH_DIR/ssh_host_dsa_key" || fail "ssh-keygen failed"
}

# Stops the most recently started peer (by its PID).
peer_stop_last() {
  local last=$((${#PEER_PIDS[@]} - 1))
  [ $last -ge 0 ] || return 0
  peer_is_ours "${PEER_PIDS[$last]}" && kill "${PEER_PIDS[$last]}" 2>/dev/null
  wait "${PEER_PIDS[$last]}" 2>/dev/null
  unset "PEER_PIDS[$last]"
  PEER_PIDS=("${PEER_PIDS[@]}")
}

# Waits until the X clipboard of $XDISPLAY holds $1 (at most $2 seconds, default 30).
wait_x_clipboard() {
  local want=$1 limit=${2:-30} i got
  for ((i = 0; i < limit * 10; i++)); do
    got=$(DISPLAY=$XDISPLAY timeout 5 xclip -o -selection clipboard </dev/null 2>/dev/null)
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  fail "X clipboard holds \"$got\", not \"$want\", after $limit s"
}

# Puts $1 on the X clipboard of $XDISPLAY, as an X program's copy would (xclip serves it until
# another program takes the clipboard).
set_x_clipboard() {
  printf '%s' "$1" | DISPLAY=$XDISPLAY setsid xclip -quiet -i -selection clipboard >/dev/null 2>&1 &
  PEER_PIDS+=($!)
}

# Starts the delay proxy (delay_proxy.py) in front of 127.0.0.1:$1, each direction delayed by
# $2 ms; further arguments are passed on (--limit, --rate, --log-up): sets PROXY_PORT.
start_delay_proxy() {
  local attempt pid
  for attempt in 1 2 3; do
    PROXY_PORT=$(free_port)
    setsid $PY "$HERE_PEERS/delay_proxy.py" "$PROXY_PORT" "$1" "$2" "${@:3}" >"$PEER_TMP/proxy$PROXY_PORT.log" 2>&1 &
    pid=$!
    PEER_PIDS+=($pid)
    wait_port "$PROXY_PORT" 15 && kill -0 $pid 2>/dev/null && return 0
  done
  cat "$PEER_TMP/proxy$PROXY_PORT.log" >&2
  fail "delay proxy did not start"
}
