# QEMU's own VNC server (a virtual machine's screen, as libvirt and its managers serve it), with
# the machine held before its first instruction, so the screen is QEMU's still notice: every
# encoding of the design and Tight in the colour map, and full and 65536 colours, each
# framebuffer compared with QEMU's own screendump of the same screen.
source "$(dirname "$0")/lib.sh"
CORVALE=$1

# QEMU takes a display number (port 5900 + N); the monitor answers on a socket of the test's own.
start_qemu() {
  listen_on_a_free_port qemu VNC_PORT "$PEER_TMP/qemu.log" 30 launch_qemu
}
launch_qemu() {
  setsid qemu-system-x86_64 -nodefaults -vga std -S -m 32 -display "vnc=127.0.0.1:$((VNC_PORT - 5900))" \
    -monitor "unix:$PEER_TMP/monitor.sock,server,nowait" >"$PEER_TMP/qemu.log" 2>&1 &
}

# QEMU's picture of its screen, through the monitor: written when the monitor's prompt is back.
screendump() {
  $PY - "$PEER_TMP/monitor.sock" "$1" <<'EOP'
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.settimeout(10)
def prompt():
    seen = b""
    while not seen.endswith(b"(qemu) "):
        seen += s.recv(4096)
prompt()
s.sendall(b"screendump " + sys.argv[2].encode() + b"\n")
prompt()  # the monitor answers once the file is written
EOP
  [ -s "$1" ] || fail "no screendump"
}

start_qemu
screendump "$PEER_TMP/screen.ppm"

qemu_case() { # COLOURS ENCODINGS COMPARE...
  local name="qemu-$1-$2"
  snapshot_session "$CORVALE" "$name" "$1" "$2"
  shift 2
  echo -n "$name: "
  compare_pictures "$PEER_TMP/$name.png" "$PEER_TMP/screen.ppm" "$@" || fail "$name: differs from the screen"
}

for enc in default 0 5 6 16 1,0 7; do qemu_case 256 "$enc" --min 100; done
qemu_case full default --levels 16,16,16 --tolerance 1 --min 100
for enc in 16 5; do qemu_case full "$enc" --levels 256,256,256 --tolerance 0 --min 100; done
qemu_case 65536 7 --levels 32,64,32 --tolerance 1 --min 100
echo "PASS"
