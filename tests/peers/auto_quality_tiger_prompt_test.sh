# Automatic quality with prompt updates against TigerVNC's X server: continuous updates run, so
# no point between updates is known to have nothing on its way, and the change to 8-bit palette
# Tight goes out behind a fence request with SyncNext; the framebuffer then equals the screen
# within the 8-bit levels (auto_quality_lib.sh). Read from the bytes the viewer sent:
# EnableContinuousUpdates before the change, and the fence (request and SyncNext, its payload
# naming 8 bits) right before the 8-bit SetPixelFormat.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$HERE_PEERS/auto_quality_lib.sh"
start_tigervnc 640x480
auto_quality_case "$1" --updates prompt
$PY - "$PEER_TMP/up.bin" <<'EOS' || fail "the change did not go behind a fence while continuous updates ran"
import struct, sys
data = open(sys.argv[1], "rb").read()
eight = bytes([0, 0, 0, 0, 8, 8, 0, 1, 0, 7, 0, 7, 0, 3, 0, 3, 6])
at = data.find(eight)
fence = bytes([248, 0, 0, 0]) + struct.pack(">I", 0x80000004) + bytes([3]) + b"pf\x08"
enable = data.find(bytes([150, 1, 0, 0, 0, 0]))
sys.exit(0 if at > 0 and data[at - len(fence):at] == fence and 0 <= enable < at else 1)
EOS
echo "PASS"
