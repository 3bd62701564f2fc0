# Auto connect and auto reconnect through a proxy that drops the first connection; the
# settings persist (host, history, seeded values) and the clear password comes back sealed.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
CORVALE=$1

start_xvfb 800x600x24
start_x11vnc
PROXY_PORT=$(free_port)
setsid $PY "$HERE_PEERS/proxy.py" "$PROXY_PORT" "$VNC_PORT" --drop-first 3 >"$PEER_TMP/proxy.log" 2>&1 &
PEER_PIDS+=($!)
# Wait for its "ready" line: a probe connection would use up the dropped first connection.
for ((i = 0; i < 100; i++)); do grep -q ready "$PEER_TMP/proxy.log" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$PEER_TMP/proxy.log" || fail "proxy did not start"

REG=$PEER_TMP/reg
make_registry "$REG" '"auto"=dword:00000001' '"autorecon"=dword:00000001' \
  "\"host\"=\"127.0.0.1:$PROXY_PORT\"" '"azoom"=dword:00000019' '"vncpass"="clearsecret"'
cat >"$PEER_TMP/s.txt" <<EOS
wait-status "TCP session established" 20
wait-updates 1 30
wait-status "Server has closed the session" 30
wait-status "Starting a new session" 30
wait-status "TCP session established" 30
wait-updates 1 30
quit
EOS
timeout 90 "$CORVALE" --headless --config "$REG" --status-to-stderr --encodings 1,0 \
  --script "$PEER_TMP/s.txt" 2>"$PEER_TMP/err.txt"
code=$?
cat "$PEER_TMP/err.txt" >&2
[ $code -eq 0 ] || fail "viewer exit code $code"

cat "$REG" >&2
grep -q "^\"host\"=\"127.0.0.1:$PROXY_PORT\"" "$REG" || fail "host not saved"
grep -q '^"hist0a"=' "$REG" || fail "history not saved"
grep -q '^"azoom"=dword:00000019' "$REG" || fail "seeded azoom lost"
grep -q '^"vncpass"=hex:' "$REG" || fail "vncpass not sealed"
grep -q 'clearsecret' "$REG" && fail "password still in clear"
[ "$(stat -c %a "$REG")" = 600 ] || fail "registry file mode is not 600"

# A second run connects from the saved settings alone.
printf 'wait-status "TCP session established" 20\nwait-updates 1 30\nquit\n' >"$PEER_TMP/s2.txt"
timeout 60 "$CORVALE" --headless --config "$REG" --status-to-stderr --encodings 1,0 \
  --script "$PEER_TMP/s2.txt" 2>"$PEER_TMP/err2.txt" || { cat "$PEER_TMP/err2.txt" >&2; fail "second run failed"; }
echo PASS
