# Automatic quality on a slow link against x11vnc: from JPEG quality 6 to 8-bit palette Tight,
# and the framebuffer equals the screen (auto_quality_lib.sh).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$HERE_PEERS/auto_quality_lib.sh"
start_xvfb 640x480x24
start_x11vnc
auto_quality_case "$1"
echo "PASS"
