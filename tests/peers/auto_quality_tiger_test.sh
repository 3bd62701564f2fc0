# Automatic quality on a slow link against TigerVNC's X server: from JPEG quality 6 to 8-bit
# palette Tight, and the framebuffer equals the screen (auto_quality_lib.sh).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$HERE_PEERS/auto_quality_lib.sh"
start_tigervnc 640x480
auto_quality_case "$1"
echo "PASS"
