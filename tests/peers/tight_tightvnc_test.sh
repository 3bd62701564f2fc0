# Tight against TightVNC's own server (1.3.10), whose encoder is the original one: the colour map
# with Tight alone and at the lowest and highest compression levels, full colour and 65536
# colours with JPEG at the default and the best quality (within JPEG's tolerance), and Hextile
# beside them as the lossless check of the same screen; with the cursor drawn here, the server
# sends its shape and stops drawing the pointer into the picture.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/colours_lib.sh"
start_tightvnc 1024x768
show_colour_picture

# tightvnc_case COLOURS ENCODINGS COMPARE...: one session, its framebuffer against the screen.
tightvnc_case() {
  local name="tightvnc-$1-$2${VIEWER_ARGS:+-cursor}"
  snapshot_session "$CORVALE" "$name" "$1" "$2"
  shift 2
  x_screenshot "$PEER_TMP/$name-screen.png"
  echo -n "$name: "
  compare_pictures "$PEER_TMP/$name.png" "$PEER_TMP/$name-screen.png" "$@" || fail "$name: differs from the screen"
}

CORVALE=$1
# The drawn pointer (about 170 pixels) is all that may differ where nothing is lossy.
for enc in 7 7,-256 7,-247 5; do tightvnc_case 256 "$enc" --min 99.9; done
tightvnc_case full 5 --levels 256,256,256 --tolerance 0 --min 99.9
for c in "full 7" "full 7,-23" "65536 7"; do
  set -- $c
  tightvnc_case "$1" "$2" --levels 16,16,16 --tolerance 1 --min 99.9
done
VIEWER_ARGS="--cursor local" tightvnc_case full 5 --levels 256,256,256 --tolerance 0 --min 100
echo "PASS"
