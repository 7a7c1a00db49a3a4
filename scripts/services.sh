# Throwaway local services for the tests. Source this file, then call start_postgres and
# start_slapd; stop_services runs on exit.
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
  local port=55432 try
  runuser -u postgres -- "$pgbin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 \
    --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1
  # Another run on this machine may take the free port between the check and the start:
  # try the next one.
  for try in 1 2 3 4 5; do
    port=$(free_port "$port")
    if runuser -u postgres -- "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=${QM_PG_MAX_CONNECTIONS:-300}" \
      >/dev/null; then
      break
    fi
    if [ "$try" = 5 ]; then
      echo "services: PostgreSQL did not start:" >&2
      tail -n 20 "$dir/server.log" >&2
      return 1
    fi
    port=$((port + 1))
  done
  export QM_TEST_PG="host=127.0.0.1 port=$port dbname=postgres user=postgres"
  echo "services: PostgreSQL on 127.0.0.1:$port"
}

qm_ssha() { /usr/sbin/slappasswd -h '{SSHA}' -s "$1"; }

# A private slapd on loopback loaded with tests/support/services/slapd/directory.ldif.in.
# Exports QM_TEST_LDAP_URL, QM_TEST_LDAP_BASE, QM_TEST_LDAP_ADMIN_DN, QM_TEST_LDAP_ADMIN_PASSWORD.
start_slapd() {
  local src
  src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/support/services/slapd"
  [ -n "$QM_SERVICES_DIR" ] || QM_SERVICES_DIR=$(mktemp -d /tmp/qm-services.XXXXXX)
  chmod 755 "$QM_SERVICES_DIR"
  local dir="$QM_SERVICES_DIR/slapd"
  mkdir -p "$dir/data"
  local port admin_pw
  port=$(free_port 56389)
  admin_pw=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  sed -e "s|@DIR@|$dir|g" -e "s|@ADMIN_HASH@|$(qm_ssha "$admin_pw")|" \
    "$src/slapd.conf.in" >"$dir/slapd.conf"
  sed -e "s|@ALICE_HASH@|$(qm_ssha alice-pass)|" -e "s|@AHMAD_HASH@|$(qm_ssha 'كلمة-سر')|" \
    -e "s|@SARA_HASH@|$(qm_ssha sara-pass)|" -e "s|@DORA_HASH@|$(qm_ssha dora-pass)|" \
    -e "s|@BOB_HASH@|$(qm_ssha bob-pass)|" "$src/directory.ldif.in" >"$dir/directory.ldif"
  chmod 600 "$dir/slapd.conf"
  /usr/sbin/slapadd -q -f "$dir/slapd.conf" -l "$dir/directory.ldif" >"$dir/slapadd.log" 2>&1 ||
    { cat "$dir/slapadd.log" >&2; return 1; }
  /usr/sbin/slapd -f "$dir/slapd.conf" -h "ldap://127.0.0.1:$port/" >"$dir/slapd.log" 2>&1 ||
    { cat "$dir/slapd.log" >&2; return 1; }
  local i
  for i in $(seq 1 100); do
    [ -s "$dir/slapd.pid" ] && (echo >/dev/tcp/127.0.0.1/"$port") 2>/dev/null && break
    sleep 0.05
  done
  [ -s "$dir/slapd.pid" ] || { echo "services: slapd did not start" >&2; return 1; }
  export QM_TEST_LDAP_URL="ldap://127.0.0.1:$port"
  export QM_TEST_LDAP_BASE="dc=example,dc=test"
  export QM_TEST_LDAP_ADMIN_DN="cn=admin,dc=example,dc=test"
  export QM_TEST_LDAP_ADMIN_PASSWORD="$admin_pw"
  echo "services: slapd on 127.0.0.1:$port"
}

stop_services() {
  [ -n "$QM_SERVICES_DIR" ] || return 0
  local pgbin
  pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
  if [ -d "$QM_SERVICES_DIR/pg/data" ]; then
    runuser -u postgres -- "$pgbin/pg_ctl" -D "$QM_SERVICES_DIR/pg/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  for pidfile in "$QM_SERVICES_DIR"/*.pid "$QM_SERVICES_DIR"/*/*.pid; do
    [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true
  done
  # slapd removes its pid file as it exits; wait briefly so its files are closed before removal.
  local i
  for i in $(seq 1 40); do
    [ -f "$QM_SERVICES_DIR/slapd/slapd.pid" ] || break
    sleep 0.05
  done
  rm -rf "$QM_SERVICES_DIR"
  QM_SERVICES_DIR=""
}
