# Sourced by tools/test.sh: starts the servers that tests talk to (on 127.0.0.1 only) and
# stops them again. Tests find them through environment variables.

start_test_services() {
  local dir="$1"
  mkdir -p "$dir"
  start_postgres "$dir" || echo "test-services: PostgreSQL not started; its tests will skip"
}

stop_test_services() {
  stop_postgres
}

pg_bin=""
pg_data=""
start_postgres() {
  local dir="$1"
  pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -n "$pg_bin" ] && [ -x "$pg_bin/initdb" ] || return 1
  local port="${GIRA_PG_PORT:-55432}"
  local as=""
  if [ "$(id -u)" -eq 0 ]; then as="postgres"; fi
  # The server's files live where the postgres user can reach them (not under /root).
  dir=$(mktemp -d /tmp/gira-pg.XXXXXX)
  chmod 755 "$dir"
  pg_data="$dir/pg/data"
  mkdir -p "$dir/pg"
  if [ -n "$as" ]; then chown -R postgres "$dir/pg"; fi
  run_pg() { if [ -n "$as" ]; then su "$as" -s /bin/sh -c "$*"; else sh -c "$*"; fi; }
  run_pg "'$pg_bin/initdb' -D '$pg_data' -U postgres --auth=trust -E UTF8 --locale=C.UTF-8" >"$dir/pg/initdb.log" 2>&1 || return 1
  # The first free port from the chosen one up (another run may hold it).
  local started=0
  for _ in 1 2 3 4 5 6 7 8; do
    if run_pg "'$pg_bin/pg_ctl' -D '$pg_data' -l '$dir/pg/log' -o \"-p $port -k '$dir/pg' -c listen_addresses=127.0.0.1 -c fsync=on -c max_connections=600\" -w start" >/dev/null 2>&1; then
      started=1
      break
    fi
    port=$((port + 1))
  done
  [ "$started" -eq 1 ] || return 1
  export GIRA_TEST_PG="postgresql://postgres@127.0.0.1:$port/postgres"
  echo "test-services: PostgreSQL on 127.0.0.1:$port"
}

stop_postgres() {
  if [ -n "$pg_data" ] && [ -d "$pg_data" ]; then
    if [ "$(id -u)" -eq 0 ]; then
      su postgres -s /bin/sh -c "'$pg_bin/pg_ctl' -D '$pg_data' -m fast stop" >/dev/null 2>&1 || true
    else
      "$pg_bin/pg_ctl" -D "$pg_data" -m fast stop >/dev/null 2>&1 || true
    fi
  fi
}
