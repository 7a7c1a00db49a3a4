#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, and starts the server on the embedded database.
# The program folder (ini files, files/) is ./home unless QM_HOME names another.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh --target Quarrimel
home=${QM_HOME:-$PWD/home}
mkdir -p "$home/files/Reports"
# The report templates that ship with the program; ones already there (edited locally) stay.
cp -n files/Reports/*.fr3 "$home/files/Reports/" 2>/dev/null || true
exec build/Quarrimel --home "$home" "$@"
