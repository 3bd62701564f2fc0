# The busy desktop of the benchmarks, for sourcing after tests/peers/lib.sh (which keeps the
# PIDs in PEER_PIDS and stops them on exit). X clients go to $XDISPLAY.
#
#   start_busy_desktop [lines]  an xterm listing /usr over and over, top, a clock and a moving
#                               picture; with "lines" the xterm scrolls line by line (+j), a few
#                               lines a second, so that a server sees each scroll as a copy
#   start_scrolling_desktop     a calmer one: only the listing, scrolling line by line (+j) a few
#                               lines a second
#   start_static_desktop        an xterm with fixed text and a logo; nothing changes

# Starts an X client in its own session and keeps its PID.
desktop_client() {
  DISPLAY=$XDISPLAY setsid "$@" >/dev/null 2>&1 &
  PEER_PIDS+=($!)
}

# Frames of a picture that slides sideways, for ImageMagick's animate.
make_moving_picture() {
  local dir=$1 i
  mkdir -p "$dir"
  $CONVERT -seed 7 -size 240x180 plasma:fractal "$dir/base.png"
  for ((i = 0; i < 12; i++)); do
    $CONVERT "$dir/base.png" -roll +$((i * 20))+$((i * 5)) "$dir/frame$(printf %02d $i).png"
  done
}

start_busy_desktop() {
  DISPLAY=$XDISPLAY xsetroot -solid '#336699' 2>/dev/null
  if [ "${1:-}" = lines ]; then
    desktop_client xterm +j -geometry 90x40+0+0 -bg black -fg grey -e \
      bash -c "while :; do ls -lR --color=always /usr | while IFS= read -r l; do printf '%s\\n' \"\$l\"; sleep \${SCROLL_PAUSE:-0.1}; done; done"
  else
    desktop_client xterm -geometry 90x40+0+0 -bg black -fg grey -e \
      bash -c 'while :; do ls -lR --color=always /usr; done'
  fi
  desktop_client xterm -geometry 80x24+560+0 -bg white -fg black -e top -d 0.5
  desktop_client xclock -update 1 -geometry 160x160+560+360
  make_moving_picture "$PEER_TMP/moving"
  desktop_client animate -delay 8 -geometry +740+360 "$PEER_TMP"/moving/frame*.png
  sleep 2
}

start_scrolling_desktop() {
  DISPLAY=$XDISPLAY xsetroot -solid '#336699' 2>/dev/null
  desktop_client xterm +j -geometry 90x40+0+0 -bg black -fg grey -e \
    bash -c "while :; do ls -lR --color=always /usr | while IFS= read -r l; do printf '%s\\n' \"\$l\"; sleep 0.25; done; done"
  sleep 2
}

start_static_desktop() {
  DISPLAY=$XDISPLAY xsetroot -solid '#336699' 2>/dev/null
  desktop_client xterm -geometry 70x20+20+20 -bg white -fg black -e \
    bash -c 'printf "Corvale benchmark: a screen that does not change\n"; stty -echo; exec sleep 100000'
  desktop_client xlogo -geometry 150x150+700+400
  sleep 2
}
