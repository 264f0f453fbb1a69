#!/usr/bin/env bash
# Runs a fuzz entry (libFuzzer's program or the replay program) with stand-ins of the user's
# folders and files, and fails when the entry reached past its own sandbox
# (fuzz/common/FuzzSandbox.cpp) to any of them:
#   run-confined.sh <folder> <log or -> <command...>
# <folder>/outside/ holds a home and temporary folder, and the ODBC driver manager's user
# and system files, each naming a settings database of the station's in there as a station
# machine's would. Anything found in outside/ below its own files after the run was written
# past the sandbox; so was anything new in the account's home folder (the one the password
# file names, which the driver manager reads whatever $HOME says) when
# VDSX_CONFINED_ACCOUNT_HOME=1. The sandbox goes below <folder>/sandbox/ unless
# VDSX_FUZZ_SANDBOX_ROOT names another. The entry's exit status is kept; an escape makes it 3.
set -uo pipefail
out=$1
log=$2
shift 2
outside="$out/outside"
sandbox_root="${VDSX_FUZZ_SANDBOX_ROOT:-$out/sandbox}"
rm -rf "$outside"
[ -z "${VDSX_FUZZ_SANDBOX_ROOT:-}" ] && rm -rf "$sandbox_root"
mkdir -p "$outside/home" "$outside/tmp" "$sandbox_root"
drivers="[SQLite3]
Description=SQLite3 ODBC Driver
Driver=libsqlite3odbc.so
Setup=libsqlite3odbc.so
"
source_of() { # <database>
  printf '[VDSXDB]\nDescription=settings database of the user\nDriver=SQLite3\nDatabase=%s\n' "$1"
}
printf '%s' "$drivers" >"$outside/odbcinst.ini"
source_of "$outside/machine/vdsx.db" >"$outside/odbc.ini"
source_of "$outside/home/vdsx.db" >"$outside/user-odbc.ini"
mkdir -p "$outside/machine"

account_home=$(getent passwd "$(id -u)" | cut -d: -f6)
marker="$outside/started"
: >"$marker"

confined=(env -u ProgramData -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME
          -u XDG_STATE_HOME -u XDG_RUNTIME_DIR -u VDSX_DATA_ROOT -u VDSX_MACHINE_SETTINGS
          HOME="$outside/home" TMPDIR="$outside/tmp" ODBCINI="$outside/user-odbc.ini"
          ODBCSYSINI="$outside" VDSX_FUZZ_SANDBOX_ROOT="$sandbox_root")
rc=0
if [ "$log" = - ]; then
  "${confined[@]}" "$@" || rc=$?
elif [ "${VDSX_FUZZ_ECHO:-0}" = 1 ]; then
  "${confined[@]}" "$@" 2>&1 | tee "$log" || rc=$?
else
  "${confined[@]}" "$@" >"$log" 2>&1 || rc=$?
fi

escaped=$(cd "$outside" && find . -mindepth 2 | head -n 20)
if [ "${VDSX_CONFINED_ACCOUNT_HOME:-0}" = 1 ] && [ -n "$account_home" ] \
  && [ -d "$account_home" ]; then
  # The build and the compiler cache write there on their own, and the clone may lie below it.
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
  in_home=$(find "$account_home" -maxdepth 4 \( -path "$root" -o -path "$account_home/.cache" \
    -o -path "$out" \) -prune -o -newer "$marker" ! -type d -print 2>/dev/null | head -n 20)
  [ -n "$in_home" ] && escaped="${escaped:+$escaped
}$in_home"
fi
if [ -n "$escaped" ]; then
  msg="wrote outside its sandbox:
$escaped"
  if [ "$log" = - ]; then echo "$msg" >&2; else echo "$msg" >>"$log"; fi
  [ $rc = 0 ] && rc=3
fi
exit $rc
