#!/usr/bin/env bash
# Installs the dependencies, builds (both skipped when nothing changed since the last start
# that did), and starts the operator station (with the processing-unit
# simulator when it is built). Arguments go to the station; decode plugins come from the
# "plugins" folder of the folder it is run in (see start-station.sh).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

# The package check and the build's own check take seconds, more on a busy machine, before
# anything shows. A start whose sources, scripts and installed packages are as at the last
# start that installed and built skips both: the stamp in the build folder holds what they
# were then. VDSX_RECHECK=1 checks all the same.
stamp="$VDSX_BUILD_DIR/vdsx-run-stamp.txt"
# What the packages and the system set-up install-deps.sh makes are as it last saw them.
# (VDSX_RUN_SYSTEM_FILES: others, separated by ':').
IFS=: read -ra system_files <<< "${VDSX_RUN_SYSTEM_FILES:-/var/lib/dpkg/status:/etc/odbcinst.ini:/usr/lib/locale/locale-archive}"
run_state() {
  local f
  for f in "${system_files[@]}" "$VDSX_BUILD_DIR/build.ninja" "$VDSX_BUILD_DIR/Apps/VDSXMainApp/VDSXMainApp"; do
    printf '%s %s\n' "$f" "$(stat -c '%s %.9Y' "$f" 2>/dev/null || echo absent)"
  done
  echo "build folder $VDSX_BUILD_DIR"
}
# Nothing to check: the stamp holds this state, and no file or folder of the clone (build
# folders and hidden ones aside) changed since the checks that wrote the stamp began.
up_to_date() {
  [ "${VDSX_RECHECK:-0}" != 1 ] && [ -f "$stamp" ] && [ "$(run_state)" = "$(cat "$stamp")" ] \
    && [ -z "$(cd "$VDSX_ROOT" && find . -mindepth 1 \( -path './.?*' -o -path './build*' \) -prune \
                 -o -newer "$stamp" -print -quit)" ]
}

if up_to_date; then
  echo "run-station: nothing changed since the last start's install and build; skipped (VDSX_RECHECK=1 checks)" >&2
else
  # Dated before the checks: a file edited while they run is newer, and
  # the next start checks again.
  began=$(date +%s.%N)
  "$VDSX_ROOT/scripts/install-deps.sh"
  "$VDSX_ROOT/scripts/build.sh"
  run_state > "$stamp.new" && touch -d "@$began" "$stamp.new" && mv -f "$stamp.new" "$stamp"
fi

if [ "$(id -u)" = 0 ]; then
  # The web views' engine refuses to run as root inside its sandbox.
  export QTWEBENGINE_DISABLE_SANDBOX="${QTWEBENGINE_DISABLE_SANDBOX:-1}"
fi
exec "$VDSX_ROOT/scripts/start-station.sh" "$@"
