# Smooth scaling: the fit view of the same screen with --smooth off shows only the picture's own
# colours (pixels dropped); with --smooth on it is the picture averaged over each view pixel's
# area, so the xterm's black-on-white text shows as grey levels.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
CORVALE=$1
VW=480 VH=614

start_xvfb 1024x768x24
start_desktop_content
start_x11vnc
# Each run's pictures are taken as its updates left the view: under load the first update
# arrives in more pieces, each repainting a part of the view alone.
for smooth in off on; do
  cat >"$PEER_TMP/$smooth.txt" <<EOS
wait-status "TCP session established" 20
wait-updates 1 30
snapshot framebuffer $PEER_TMP/fb-$smooth.png
snapshot screen $PEER_TMP/screen-$smooth.png
quit
EOS
  make_registry "$PEER_TMP/reg-$smooth"
  timeout 60 "$CORVALE" --headless --config "$PEER_TMP/reg-$smooth" --screen 480x640 --status-to-stderr \
    --colours full --smooth $smooth --script "$PEER_TMP/$smooth.txt" "127.0.0.1:$VNC_PORT" \
    2>"$PEER_TMP/err-$smooth.txt"
  code=$?
  cat "$PEER_TMP/err-$smooth.txt" >&2
  [ $code -eq 0 ] || fail "--smooth $smooth: viewer exit code $code"
  $CONVERT "$PEER_TMP/screen-$smooth.png" -crop ${VW}x${VH}+0+0 +repage "$PEER_TMP/view-$smooth.png"
done
# The screen does not change: both runs saw the same framebuffer.
cmp -s <($CONVERT "$PEER_TMP/fb-off.png" rgb:-) <($CONVERT "$PEER_TMP/fb-on.png" rgb:-) \
  || fail "the framebuffer changed between the runs"

# Off: each view pixel the framebuffer pixel a whole-view stretch picks, also where a part of the
# view was repainted alone.
compare_pictures "$PEER_TMP/view-off.png" "$PEER_TMP/fb-off.png" --scale-to $VW,$VH --levels 256,256,256 \
  --tolerance 0 --min 100 || fail "--smooth off is not pixel for pixel"
# On: the framebuffer averaged over each view pixel's area (ImageMagick's -scale), within the
# rounding of the fixed-point weights.
$CONVERT "$PEER_TMP/fb-on.png" -scale "${VW}x${VH}!" "$PEER_TMP/averaged.png"
compare_pictures "$PEER_TMP/view-on.png" "$PEER_TMP/averaged.png" --levels 256,256,256 --tolerance 2 --min 99.5 \
  || fail "--smooth on is not the area average"
compare_pictures "$PEER_TMP/view-off.png" "$PEER_TMP/averaged.png" --levels 256,256,256 --tolerance 2 --min 99.5 \
  && fail "--smooth off matches the area average too: the test tells nothing"

# The xterm's text (black on white, at 20,20 on the screen; about 9..210 x 9..140 in the view):
# dropped pixels leave black and white only, averaging gives grey levels between.
text=200x120+10+10
greys() { # PICTURE: colours of the text area neither white nor black
  $CONVERT "$1" -crop $text +repage -format %c histogram:info: \
    | awk '{ sub(/^.*#/, ""); c = substr($1, 1, 6) } c != "FFFFFF" && c != "000000" && substr($0, 1, 1) != "" { n++ } END { print n + 0 }'
}
off=$(greys "$PEER_TMP/view-off.png") on=$(greys "$PEER_TMP/view-on.png")
echo "text area colours besides black and white: off $off, on $on" >&2
[ "$on" -ge 20 ] && [ "$on" -ge $((off * 4)) ] || fail "no averaged text pixels (off $off, on $on)"
echo PASS
