# Fault: the server's bytes arrive one at a time (proxy.py --byte-at-a-time in front of x11vnc).
# The session runs as usual and the viewer's framebuffer still matches the X server's screen.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
CORVALE=$1

start_xvfb 640x480x24
start_desktop_content
start_x11vnc
PROXY_PORT=$(free_port)
setsid $PY "$HERE_PEERS/proxy.py" "$PROXY_PORT" "$VNC_PORT" --byte-at-a-time >"$PEER_TMP/proxy.log" 2>&1 &
PEER_PIDS+=($!)
for ((i = 0; i < 100; i++)); do grep -q ready "$PEER_TMP/proxy.log" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$PEER_TMP/proxy.log" || fail "proxy did not start"

for enc in default 5 0; do
  cat >"$PEER_TMP/s.txt" <<EOS
wait-status "TCP session established" 20
wait-updates 1 120
wait-ms 1500
snapshot framebuffer $PEER_TMP/fb-$enc.png
quit
EOS
  encargs=()
  [ "$enc" = default ] || encargs=(--encodings "$enc")
  make_registry "$PEER_TMP/reg"
  timeout 180 "$CORVALE" --headless --config "$PEER_TMP/reg" --status-to-stderr "${encargs[@]}" \
    --script "$PEER_TMP/s.txt" "127.0.0.1:$PROXY_PORT" 2>"$PEER_TMP/err.txt"
  code=$?
  cat "$PEER_TMP/err.txt" >&2
  [ $code -eq 0 ] || fail "viewer exit code $code (encodings $enc)"
  grep -q 'message box "Error"' "$PEER_TMP/err.txt" && fail "decoder error (encodings $enc)"
  x_screenshot "$PEER_TMP/screen.png"
  compare_pictures "$PEER_TMP/fb-$enc.png" "$PEER_TMP/screen.png" --min 99.9 ||
    fail "framebuffer differs from the screen (encodings $enc)"
done
echo "PASS"
