# Throwaway local services for the tests. Source this file, then call start_postgres;
# stop_services runs on exit.
# shellcheck shell=bash

QM_SERVICES_DIR=""

free_port() {
  local p=$1
  while (echo >/dev/tcp/127.0.0.1/"$p") 2>/dev/null; do p=$((p + 1)); done
  echo "$p"
}

start_postgres() {
  local pgbin
  pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
  [ -n "$QM_SERVICES_DIR" ] || QM_SERVICES_DIR=$(mktemp -d /tmp/qm-services.XXXXXX)
  chmod 755 "$QM_SERVICES_DIR"
  local dir="$QM_SERVICES_DIR/pg"
  mkdir -p "$dir" && chown postgres:postgres "$dir"
  local port
  port=$(free_port 55432)
  runuser -u postgres -- "$pgbin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 \
    --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1
  runuser -u postgres -- "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 start \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
    >/dev/null
  export QM_TEST_PG="host=127.0.0.1 port=$port dbname=postgres user=postgres"
  echo "services: PostgreSQL on 127.0.0.1:$port"
}

stop_services() {
  [ -n "$QM_SERVICES_DIR" ] || return 0
  local pgbin
  pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
  if [ -d "$QM_SERVICES_DIR/pg/data" ]; then
    runuser -u postgres -- "$pgbin/pg_ctl" -D "$QM_SERVICES_DIR/pg/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  for pidfile in "$QM_SERVICES_DIR"/*.pid; do
    [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true
  done
  rm -rf "$QM_SERVICES_DIR"
  QM_SERVICES_DIR=""
}
