#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, and starts the server on the embedded database.
# The program folder (ini files, files/) is ./home unless QM_HOME names another.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh --target Quarrimel
home=${QM_HOME:-$PWD/home}
# The report templates shipped in files/Reports serve every report the program folder's own
# files/Reports does not hold (a template placed there, edited locally, wins).
mkdir -p "$home/files/Reports"
exec build/Quarrimel --home "$home" "$@"
