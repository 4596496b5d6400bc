# Sourced by the server benches. listening_port OUT LOG: waits (up to 10 s) for the
# "listening on 127.0.0.1:PORT" line a gira-server started with --listen 127.0.0.1:0 writes to
# OUT, and sets $port; when none comes, prints LOG and exits.
listening_port() {
  local out="$1" log="$2"
  for _ in $(seq 100); do
    grep -q '^listening on' "$out" 2>/dev/null && break
    sleep 0.1
  done
  port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$out")
  [ -n "$port" ] || { echo "server did not start"; cat "$log"; exit 1; }
}
