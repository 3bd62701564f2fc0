#!/usr/bin/env bash
# Records real sessions as seed inputs of the RFB fuzz targets: x11vnc on a small Xvfb screen
# (every encoding on its own, the default list, a colour map) and TigerVNC's X server.
# usage: bash fuzz/tools/record_sessions.sh   (writes fuzz/corpus/rfb_*/rec-*)
source "$(dirname "$0")/../../tests/peers/lib.sh"
TOOLS=$(cd "$(dirname "$0")" && pwd)
CORPUS=$(cd "$TOOLS/../corpus" && pwd)
mkdir -p "$CORPUS/rfb_handshake" "$CORPUS/rfb_running"

start_xvfb 320x200x24
start_desktop_content
start_x11vnc
for enc in 16 6 5 0 1,16,6,5,0; do
  $PY "$TOOLS/record_rfb.py" "$VNC_PORT" "$enc" "x11vnc-${enc//,/-}" "$CORPUS" 2 || fail "recording $enc"
done

# TigerVNC: its own X server, strips and CopyRect while an xterm scrolls.
TIGER_PORT=$(free_port)
for ((d = 120; d < 200; d++)); do
  [ -e /tmp/.X11-unix/X$d ] || [ -e /tmp/.X$d-lock ] && continue
  setsid Xtigervnc ":$d" -geometry 320x200 -depth 24 -rfbport "$TIGER_PORT" -interface 127.0.0.1 -localhost \
    -SecurityTypes None -AlwaysShared -nolisten tcp -UseBlacklist=0 >"$PEER_TMP/tiger.log" 2>&1 &
  PEER_PIDS+=($!)
  break
done
wait_port "$TIGER_PORT" 20 || fail "Xtigervnc did not start"
DISPLAY=":$d" setsid xterm +j -geometry 40x10+0+0 -e bash -c 'for i in $(seq 1 400); do echo "line $i of scrolling text"; sleep 0.005; done; sleep 100' \
  >/dev/null 2>&1 &
PEER_PIDS+=($!)
sleep 0.3
for enc in 1,16,5,0 5 16; do
  $PY "$TOOLS/record_rfb.py" "$TIGER_PORT" "$enc" "tigervnc-${enc//,/-}" "$CORPUS" 2 || fail "recording tiger $enc"
done
ls -l "$CORPUS"/rfb_*/rec-*
