#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the server need (only when missing),
# and the browser-test packages under tests/e2e.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  libboost1.81-dev libboost-json1.81-dev libsqlite3-dev postgresql libpq-dev
  libcairo2-dev libpango1.0-dev fonts-noto-core fonts-dejavu-core poppler-utils libzint-dev
  libqrencode-dev zbar-tools libcurl4-openssl-dev libssl-dev python3-aiosmtpd libldap-dev slapd ldap-utils
  zlib1g-dev libdeflate-dev libsodium-dev chromium cmake g++ pkg-config ccache
  googletest libgtest-dev libgmock-dev libbenchmark-dev openssl clang-14 libclang-rt-14-dev sqlite3
  libgdk-pixbuf-2.0-dev
)

# Node.js may come from another source that bundles npm; take Debian's only when absent.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  # slapd asks for a domain on install; the tests run their own private slapd.
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ -f tests/e2e/package.json ] && [ ! -d tests/e2e/node_modules/playwright-core ]; then
  (cd tests/e2e && npm install --no-audit --no-fund --loglevel=error)
fi
