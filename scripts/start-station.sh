#!/usr/bin/env bash
# Starts the built station with what it needs around it on this machine: the processing-unit
# simulator when it is built (unless VDSX_NO_SIMULATOR=1), and the build's viewer stand-in as
# the 3D viewer when no viewer program can be found ("-noorvidstart" when it is not built
# either). Arguments go to the station. Decode plugins ("*plugin.so") are loaded from the
# "plugins" folder of the folder this script is run in; one that a user other than you or
# root owns, or that group or others may write (the file or a folder on its way), is refused
# and named in a WARN line. A termination signal to this script closes the station in order;
# once the station has ended, the script ends within seconds, and with it the simulator and
# the stand-ins the station started.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

# Taken from the first line on: a termination request during the set-up ends the script
# before the station starts; a later one closes the station, and ends the wait for it.
station_pid=""
terminating=0
stop_station() {
  terminating=1
  [ -n "$station_pid" ] && kill -TERM "$station_pid" 2>/dev/null
}
# A hang-up (the terminal closed) too: the station ends first, then the stand-ins it uses.
trap stop_station TERM INT HUP

station="$VDSX_BUILD_DIR/Apps/VDSXMainApp/VDSXMainApp"
simulator="$VDSX_BUILD_DIR/Tools/PuSimulator/vdsx-pu-simulator"
if [ ! -x "$station" ]; then
  echo "start-station: $station is not built (run scripts/build.sh)" >&2
  exit 2
fi

config_dir="${ProgramData:-${XDG_DATA_HOME:-$HOME/.local/share}}/Vantrel Zevozezi/vdsx"
viewer_found() {
  # The helper table may name the viewer; otherwise the program stands on PATH under its
  # station name without ".exe" (as written or in lower case), or under that name in one of
  # the folders the station's launcher tries ("../Orvid" from the station program's folder).
  if [ -f "$config_dir/helpers.ini" ] && grep -qi '^\[Vantrel\.Vorn\.Orvid\.exe\]' "$config_dir/helpers.ini"; then
    return 0
  fi
  local dir
  for dir in "${ORVIDDIR_DEV:-}" "$(dirname "$station")/../Orvid" "${ORVIDDIR:-}" "${ORVIDDIR:+$ORVIDDIR/bin}" \
             "${VORNDIR:-}" "${VORNDIR:+$VORNDIR/bin}"; do
    [ -n "$dir" ] && [ -x "$dir/Vantrel.Vorn.Orvid.exe" ] && return 0
  done
  command -v Vantrel.Vorn.Orvid >/dev/null 2>&1 || command -v vantrel.vorn.orvid >/dev/null 2>&1
}

# A configuration folder without a settings database or a log configuration gets the demo
# installation: "vdsx.db" built from scripts/demo/vdsx-demo.sql, and
# "log4cplus_configure.ini", which logs to "DSX5Main.log" in that folder. A file that is there
# already is the user's and stays as it is; only an empty "vdsx.db" counts as absent: it
# holds nothing, and the database driver leaves one behind when the station asks for a
# database that is not there. Each file is made beside its place and then moved in, so an
# interrupted start leaves no half-made file in its name.
demo_dir="$VDSX_ROOT/scripts/demo"
install_demo() {
  if ! mkdir -p "$config_dir"; then
    echo "start-station: cannot create the configuration folder $config_dir" >&2
    return 0
  fi
  local db="$config_dir/vdsx.db" ini="$config_dir/log4cplus_configure.ini" tmp text
  if [ ! -L "$db" ] && [ ! -s "$db" ]; then
    if ! command -v sqlite3 >/dev/null 2>&1; then
      echo "start-station: sqlite3 is not installed (scripts/install-deps.sh installs it), so no demo settings database" >&2
    elif tmp=$(mktemp "$config_dir/.vdsx.db.XXXXXX") \
        && sqlite3 -batch -bail -init /dev/null "$tmp" < "$demo_dir/vdsx-demo.sql" \
        && chmod 644 "$tmp" && [ ! -s "$db" ] && mv -f "$tmp" "$db"; then
      echo "start-station: demo installation: made the settings database $db" >&2
    else
      echo "start-station: could not make the demo settings database $db" >&2
    fi
    [ -n "${tmp:-}" ] && rm -f "$tmp"
    tmp=""
  fi
  if [ ! -e "$ini" ] && [ ! -L "$ini" ]; then
    text=$(<"$demo_dir/log4cplus_configure.ini")
    # Quoted, the folder is taken literally, '&' and all.
    text=${text//@CONFIG_DIR@/"$config_dir"}
    if tmp=$(mktemp "$config_dir/.log4cplus_configure.ini.XXXXXX") \
        && printf '%s\n' "$text" > "$tmp" && chmod 644 "$tmp" && mv -n "$tmp" "$ini" && [ ! -e "$tmp" ]; then
      echo "start-station: demo installation: made the log configuration $ini" >&2
    else
      echo "start-station: could not make the demo log configuration $ini" >&2
    fi
    [ -n "${tmp:-}" ] && rm -f "$tmp"
  fi
  # The demo has no storage to choose: its first start skips the first run's storage box, so
  # the station opens ready. A "gui.ini" that is there is the user's and stays.
  local gui="$config_dir/gui.ini"
  if [ ! -e "$gui" ] && [ ! -L "$gui" ]; then
    if tmp=$(mktemp "$config_dir/.gui.ini.XXXXXX") \
        && printf '[RUNTIME]\nFirstRun=false\n' > "$tmp" && chmod 644 "$tmp" \
        && mv -n "$tmp" "$gui" && [ ! -e "$tmp" ]; then
      echo "start-station: demo installation: made $gui (no first-run storage box)" >&2
    fi
    [ -n "${tmp:-}" ] && rm -f "$tmp"
  fi
}

# A configuration folder without a helper table gets one that maps the helpers a start runs
# (watchdog, sounder interface, sounder controller) to the build's stand-in, each under a link
# of its own name, so that ending one by name leaves the others. Without it a first start
# finds none of them and says so in boxes. A table that is there is the user's and stays.
dummy="$VDSX_BUILD_DIR/Apps/VDSXMainApp/StationHelperDummy"
standins="$config_dir/standins"
calib_standin="$VDSX_BUILD_DIR/Tools/CalibrationStandIn/CalibrationStandIn"
install_helper_standins() {
  local ini="$config_dir/helpers.ini" tmp name
  { [ -e "$ini" ] || [ -L "$ini" ]; } && return 0
  [ -x "$dummy" ] || return 0
  mkdir -p "$standins" || return 0
  tmp=$(mktemp "$config_dir/.helpers.ini.XXXXXX") || return 0
  for name in Watchdog MxInterface Tavrix; do
    ln -sfn "$dummy" "$standins/$name" || { rm -f "$tmp"; return 0; }
    printf '[%s.exe]\nProgram=%s\n\n' "$name" "$standins/$name" >> "$tmp"
  done
  # The calibration tool's stand-in answers the Tools menu's "Calibration" when it is built.
  if [ -x "$calib_standin" ]; then
    ln -sfn "$calib_standin" "$standins/Calibrate" || { rm -f "$tmp"; return 0; }
    printf '[Calibrate.exe]\nProgram=%s\n\n' "$standins/Calibrate" >> "$tmp"
  fi
  # The 3D view's point selection runs the coverage indexer and the point-cloud generator.
  for name in CovTrackIdx PingxPointCloudGenerator; do
    if [ -x "$VDSX_BUILD_DIR/Tools/PointCloudStandIns/$name" ]; then
      printf '[%s.exe]\nProgram=%s\n\n' "$name" "$VDSX_BUILD_DIR/Tools/PointCloudStandIns/$name" >> "$tmp"
    fi
  done
  if chmod 644 "$tmp" && mv -n "$tmp" "$ini" && [ ! -e "$tmp" ]; then
    echo "start-station: helper stand-ins: made the helper table $ini" >&2
  fi
  rm -f "$tmp"
}

# The stand-ins outlive the station (it starts its helpers and its viewer detached); they end
# with this script. Only those this run's station started are ended: processes of ours that
# carry this script's mark in their environment and run a helper stand-in link or the viewer
# stand-in. A stand-in that does not end on the request is killed after 3 s.
run_mark="VDSX_START_SCRIPT_RUN=$$"
export "$run_mark"
viewer_link="$VDSX_BUILD_DIR/Vantrel.Vorn.Orvid.exe"
# It runs over every process of the machine, which are many while a test suite runs and on a
# sandboxed kernel a process each costs milliseconds: so the shell's own reads only, the name
# first (few pass it), and silent on the processes that end or hide their environment meanwhile.
standin_pids() {
  local proc argv0 entry
  local -a environ
  for proc in /proc/[0-9]*; do
    [ -O "$proc" ] || continue
    argv0=""
    { IFS= read -r -d '' argv0 < "$proc/cmdline"; } 2>/dev/null
    case "$argv0" in "$standins"/* | "$viewer_link") ;; *) continue ;; esac
    { mapfile -t -d '' environ < "$proc/environ"; } 2>/dev/null || continue
    for entry in "${environ[@]}"; do
      [ "$entry" = "$run_mark" ] && { echo "${proc#/proc/}"; break; }
    done
  done
}
stop_standins() {
  local pids pid
  pids=$(standin_pids)
  [ -n "$pids" ] || return 0
  for pid in $pids; do kill -TERM "$pid" 2>/dev/null; done
  for _ in $(seq 30); do
    pids=$(for pid in $pids; do kill -0 "$pid" 2>/dev/null && echo "$pid"; done)
    [ -n "$pids" ] || return 0
    sleep 0.1
  done
  for pid in $pids; do kill -KILL "$pid" 2>/dev/null; done
}

# The file the log configuration names for its (first) file appender.
log_file() {
  [ -f "$1" ] || return 0
  sed -n 's/^[[:space:]]*log4cplus\.appender\.[^.=]*\.File[[:space:]]*=[[:space:]]*//p' "$1" \
    | head -n 1 | sed 's/[[:space:]]*$//'
}

install_demo
install_helper_standins
log="$(log_file "$config_dir/log4cplus_configure.ini")"
if [ -n "$log" ]; then
  echo "start-station: logging to $log" >&2
else
  echo "start-station: $config_dir/log4cplus_configure.ini names no log file" >&2
fi

# Without a 3D viewer program the build's viewer stand-in plays it: a link under the viewer's
# name in the build folder, which the station finds through $ORVIDDIR_DEV. It shows one window
# of one colour in the map area and logs the type of each message the station sends it to a
# file of this run's own in the configuration folder ("viewer-standin-<time>-<pid>.log");
# VDSX_VIEWER_STANDIN_OPTIONS=--LogBytes adds each message's bytes and decode (some MB a
# minute while pings come). Without the stand-in either, the station starts without a viewer
# and stops at its set-up.
viewer_standin="$VDSX_BUILD_DIR/Tools/ViewerStandIn/ViewerStandIn"
args=("$@")
if ! viewer_found; then
  viewer_link="$VDSX_BUILD_DIR/Vantrel.Vorn.Orvid.exe"
  link_error=""
  if [ -x "$viewer_standin" ] && link_error="$(ln -sfn "$viewer_standin" "$viewer_link" 2>&1)"; then
    export ORVIDDIR_DEV="$VDSX_BUILD_DIR"
    export VDSX_VIEWER_STANDIN_OPTIONS="--x11-children=1 ${VDSX_VIEWER_STANDIN_OPTIONS:-}"
    # Named whole by the environment: the configuration folder's name has a blank.
    export VDSX_VIEWER_STANDIN_LOG="$config_dir/viewer-standin-$(date +%Y%m%d-%H%M%S)-$$.log"
    echo "start-station: no 3D viewer program found, the viewer stand-in plays it (log $VDSX_VIEWER_STANDIN_LOG)" >&2
  else
    case " $* " in *" -noorvidstart "*) ;; *) args+=("-noorvidstart") ;; esac
    if [ -x "$viewer_standin" ]; then
      # Built, but the link the station finds it by could not be made (a build folder of
      # another user's, a read-only one).
      echo "start-station: no 3D viewer program found and the viewer stand-in $viewer_standin could not be linked as $viewer_link (${link_error:-ln failed}): the station starts without a viewer and will stop at its set-up" >&2
    else
      echo "start-station: no 3D viewer program found and the viewer stand-in $viewer_standin is not built (scripts/build.sh builds it): the station starts without a viewer and will stop at its set-up" >&2
    fi
  fi
fi

# A child of this script that does not end on the request is killed after 3 s.
stop_child() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
sim_pid=""
stop_simulator() { stop_child "$sim_pid"; }
trap 'stop_simulator; stop_standins' EXIT

[ "$terminating" = 1 ] && exit 0
"$station" "${args[@]}" &
station_pid=$!

# The simulator plays the sounder side of vessel "default" with one sounder of two heads whose
# pings go to the ping-data port its selection reply names. It starts once the station listens on its
# control port (25035), so the station hears the vessel's set-up. The vessel sails north-east
# at 8 knots from 60.39 N, 5.32 E (VDSX_SIM_TRACK: lat,lon,heading,knots). It serves "#MST"
# where the station's stave client connects (ping port + 2) and reports each configure
# sentence of the seabed display on stderr. VDSX_SURVEY_ROOT names the folder of the vessel
# folders its set-up's survey folder lies in ("<root>/default/<survey>"; "/data" unless set).
# VDSX_SIM_SCRIPT names another script of sentences for it to send (see its --help).
start_simulator() {
  local hex_port=61CB tries=0
  while ! grep -q ":$hex_port " /proc/net/udp /proc/net/udp6 2>/dev/null; do
    [ "$terminating" = 1 ] && return 0
    kill -0 "$station_pid" 2>/dev/null || return 0
    tries=$((tries + 1))
    [ "$tries" -gt 600 ] && { echo "start-station: the station never opened its control port" >&2; return 0; }
    sleep 0.1
  done
  "$simulator" --vessel default --sounders MX7100_41 --script "${VDSX_SIM_SCRIPT:-$VDSX_ROOT/Tools/PuSimulator/scripts/station.sentences}" \
    --port 5001 --mst-port 5003 --model 7100 --serial 41 --heads 2 --track "${VDSX_SIM_TRACK:-60.39,5.32,45,8}" --svp-every 60 \
    --mwc-parts 1 --survey-root "${VDSX_SURVEY_ROOT:-/data}" \
    > /dev/null &
  sim_pid=$!
  echo "start-station: processing-unit simulator started (pid $sim_pid)" >&2
}
# The unit's parameter pages (port 8088) and web panels (43604), and the remote connector's
# settings page (5000), have no server on this machine: the build's page stand-in answers them,
# each with a page that says which page is not served and whose it is. The simulator serves the
# unit's own pages (8188); without it, the stand-in answers those too. VDSX_NO_PAGES=1 leaves the
# ports free, for a unit's own servers.
pages="$VDSX_BUILD_DIR/Tools/WebPageStub/WebPageStub"
page_ports=8088,43604,5000
if [ "${VDSX_NO_SIMULATOR:-0}" = "1" ] || [ ! -x "$simulator" ]; then
  page_ports=$page_ports,8188
fi
pages_pid=""
stop_pages() { stop_child "$pages_pid"; }
trap 'stop_simulator; stop_pages; stop_standins' EXIT
if [ "${VDSX_NO_PAGES:-0}" != "1" ] && [ -x "$pages" ]; then
  "$pages" --ports=$page_ports > /dev/null &
  pages_pid=$!
  echo "start-station: the page stand-in answers the pages on ports $page_ports (pid $pages_pid)" >&2
fi
if [ "${VDSX_NO_SIMULATOR:-0}" != "1" ] && [ -x "$simulator" ]; then
  start_simulator
fi
# wait returns early when a trapped signal arrives; keep waiting until the station is gone.
while :; do
  wait "$station_pid"
  rc=$?
  kill -0 "$station_pid" 2>/dev/null || break
done
exit "$rc"
