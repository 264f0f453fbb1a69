#!/usr/bin/env bash
# Runs a fuzz entry (libFuzzer's program or the replay program) with stand-ins of the user's
# folders and files, and fails when the entry reached past its own sandbox
# (fuzz/common/FuzzSandbox.cpp) to any of them:
#   run-confined.sh <folder> <log or -> <command...>
# <folder>/outside/ holds a home and temporary folder, and the ODBC driver manager's user
# and system files, each naming a settings database of the station's in there as a station
# machine's would. Anything found in outside/ below its own files after the run was written
# past the sandbox; so was anything the entry wrote or removed in the account's home folder
# (the one the password file names, which the driver manager reads whatever $HOME says) when
# VDSX_CONFINED_ACCOUNT_HOME=1. The sandbox goes below <folder>/sandbox/ unless
# VDSX_FUZZ_SANDBOX_ROOT names another. The entry's exit status is kept; an escape makes it 3.
#
# The account's home is shared with whatever else the account runs (other entries side by
# side, builds, stations), so its files' times cannot tell whose write it was. The entry
# runs in a mount namespace of its own where the home is an overlay: the real home is left
# as it is, and the overlay's upper layer holds exactly what this entry and its children
# wrote. The clone, <folder> and the sandbox stay the real folders there. Where no mount
# namespace can be made, the home's files newer than the run's start are listed instead,
# and the message says they may be another process's.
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
# The overlay of the account's home (see the top), set up in the entry's own mount namespace
# before it starts; prints nothing and fails when it cannot be made.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd -P)"
home_overlay=""
if [ "${VDSX_CONFINED_ACCOUNT_HOME:-0}" = 1 ] && [ -n "$account_home" ] \
  && [ -d "$account_home" ]; then
  account_home=$(cd "$account_home" && pwd -P)
  shm=/dev/shm
  [ -d "$shm" ] && [ -w "$shm" ] || shm="${TMPDIR:-/tmp}"
  home_overlay=$(mktemp -d "$shm/vdsx-confined-home.XXXXXX")
  mkdir -p "$home_overlay/upper" "$home_overlay/work" "$home_overlay/real"
  # Folders below the home that must stay real: the clone (the build writes there), the
  # run folder (the corpus and findings) and the sandbox.
  keep=()
  mkdir -p "$out"
  for d in "$root" "$(cd "$out" && pwd -P)" "$(cd "$sandbox_root" && pwd -P)"; do
    [ "$d" != "$account_home" ] || continue
    case "$d/" in "$account_home"/*) keep+=("${d#"$account_home"/}") ;; esac
  done
  # shellcheck disable=SC2016
  overlay_script='
    h=$1 ov=$2 n=$3
    shift 3
    keep=("${@:1:n}")
    shift "$n"
    mount --bind "$h" "$ov/real" \
      && mount -t overlay vdsx-confined-home \
           -o "lowerdir=$h,upperdir=$ov/upper,workdir=$ov/work" "$h" || exit 125
    for k in "${keep[@]}"; do mount --bind "$ov/real/$k" "$h/$k" || exit 125; done
    exec "$@"'
  if unshare --mount --propagation private bash -c "$overlay_script" _ "$account_home" \
      "$home_overlay" 0 true 2>/dev/null; then
    rm -rf "$home_overlay/work" "$home_overlay/upper"
    mkdir -p "$home_overlay/upper" "$home_overlay/work"
    confined=(unshare --mount --propagation private bash -c "$overlay_script" _ "$account_home"
              "$home_overlay" "${#keep[@]}" "${keep[@]}" "${confined[@]}")
  else
    rm -rf "$home_overlay"
    home_overlay=""
  fi
fi

rc=0
if [ "$log" = - ]; then
  "${confined[@]}" "$@" || rc=$?
elif [ "${VDSX_FUZZ_ECHO:-0}" = 1 ]; then
  "${confined[@]}" "$@" 2>&1 | tee "$log" || rc=$?
else
  "${confined[@]}" "$@" >"$log" 2>&1 || rc=$?
fi

escaped=$(cd "$outside" && find . -mindepth 2 | head -n 20)
in_home=""
if [ -n "$home_overlay" ]; then
  # What the entry wrote (files, links, new empty folders) or removed (the overlay's
  # whiteouts); a folder only the files below it made is named by those files.
  in_home=$(cd "$home_overlay/upper" && find . -mindepth 1 -print0 2>/dev/null \
    | while IFS= read -r -d '' f; do
      f=${f#./}
      if [ -c "$f" ] && [ "$(stat -c %t:%T "$f")" = 0:0 ]; then
        echo "$account_home/$f (removed)"
      elif [ ! -d "$f" ] || { [ ! -e "$account_home/$f" ] && [ -z "$(ls -A "$f")" ]; }; then
        echo "$account_home/$f"
      fi
    done | head -n 20)
  rm -rf "$home_overlay"
elif [ "${VDSX_CONFINED_ACCOUNT_HOME:-0}" = 1 ] && [ -n "$account_home" ] \
  && [ -d "$account_home" ]; then
  # The build and the compiler cache write there on their own, and the clone may lie below it.
  in_home=$(find "$account_home" -maxdepth 4 \( -path "$root" -o -path "$account_home/.cache" \
    -o -path "$out" \) -prune -o -newer "$marker" ! -type d -print 2>/dev/null | head -n 20)
  [ -n "$in_home" ] && in_home="$in_home
(changed in the account's home while the entry ran; without a mount namespace of its own it
may have been another process)"
fi
[ -n "$in_home" ] && escaped="${escaped:+$escaped
}$in_home"
if [ -n "$escaped" ]; then
  msg="wrote outside its sandbox:
$escaped"
  if [ "$log" = - ]; then echo "$msg" >&2; else echo "$msg" >>"$log"; fi
  [ $rc = 0 ] && rc=3
fi
exit $rc
