#!/usr/bin/env bash
# Shows the built program on a private virtual X display (no window manager, no compositor) and
# saves a screenshot of the whole screen under the build folder; the PNG's path is the last line
# it prints. It builds nothing: it runs the newest of build-run/ and build/.
#
#   scripts/shot.sh [--size WxH] [--scale N] [--dark] [--settings PAGE] [--recent PATH]…
#                   [--click X,Y | --key KEYS | --type TEXT | --wait SECONDS]… [--name NAME] [PATH…]
#
#   --size WxH       the screen in logical pixels, filled by the main window (default 1280x800)
#   --scale N        the device pixels per logical pixel (default 1)
#   --dark           the dark appearance (default light)
#   --settings PAGE  also opens the settings window (ctrl-,) and its page by keyboard: general,
#                    git, storage or diagnostics
#   --recent PATH    a row of the start screen's recent list (repeatable, newest first)
#   --click X,Y      after the first frame, a left click at X,Y in logical pixels of the screen
#   --key KEYS       after the first frame, keys as xdotool names them (ctrl+w, Down, Return)
#   --type TEXT      after the first frame, the text typed
#   --wait SECONDS   a pause between the steps above (each step is already followed by 0.3 s)
#                    The steps run in the order given, after the settings window if one is asked;
#                    keys and text go to the window under the pointer.
#   --name NAME      the PNG's file name without ".png" (default from the options above; steps
#                    make it "-steps")
#   PATH…            given to the program, as on its command line
#
# The program gets a home and XDG folders of its own, so it never meets a running copy.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

size=1280x800
scale=1
appearance=light
page=""
name=""
paths=()
recent=()
steps=()
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    --dark) appearance=dark; shift ;;
    --settings) page=$2; shift 2 ;;
    --recent) recent+=("$2"); shift 2 ;;
    --click | --key | --type | --wait) steps+=("${1#--}" "$2"); shift 2 ;;
    --name) name=$2; shift 2 ;;
    --) shift; paths+=("$@"); break ;;
    -*) echo "shot: unknown option $1" >&2; exit 2 ;;
    *) paths+=("$1"); shift ;;
  esac
done
if ! [[ $size =~ ^([0-9]+)x([0-9]+)$ ]]; then echo "shot: --size takes WxH, not $size" >&2; exit 2; fi
width=${BASH_REMATCH[1]}
height=${BASH_REMATCH[2]}
if ! [[ $scale =~ ^[1-4]$ ]]; then echo "shot: --scale takes 1 to 4, not $scale" >&2; exit 2; fi
# The settings window's page list, top to bottom, and how many rows down from General each is.
case "$page" in
  "" | general) down=0 ;;
  git) down=1 ;;
  storage) down=2 ;;
  diagnostics) down=3 ;;
  *) echo "shot: --settings takes general, git, storage or diagnostics, not $page" >&2; exit 2 ;;
esac
for ((i = 0; i < ${#steps[@]}; i += 2)); do
  case "${steps[i]}" in
    click) [[ ${steps[i + 1]} =~ ^[0-9]+,[0-9]+$ ]] || { echo "shot: --click takes X,Y, not ${steps[i + 1]}" >&2; exit 2; } ;;
    wait) [[ ${steps[i + 1]} =~ ^[0-9]+(\.[0-9]+)?$ ]] || { echo "shot: --wait takes seconds, not ${steps[i + 1]}" >&2; exit 2; } ;;
  esac
done
for tool in Xvfb scrot xdotool; do
  command -v "$tool" >/dev/null || { echo "shot: $tool is missing; scripts/setup.sh installs it" >&2; exit 1; }
done

program=$(ls -t "$here/build-run/apps/ulvo-tree/ulvo-tree" "$here/build/apps/ulvo-tree/ulvo-tree" 2>/dev/null | head -n 1 || true)
if [ -z "$program" ] || [ ! -x "$program" ]; then
  echo "shot: no built program in build-run/ or build/; ./run builds it" >&2
  exit 1
fi
shots="$(dirname "$(dirname "$(dirname "$program")")")/shots"
mkdir -p "$shots"
[ -n "$name" ] || name="main-${width}x${height}-x${scale}-${appearance}${page:+-settings-$page}${steps:+-steps}"
out="$shots/$name.png"

work=$(mktemp -d)
server=""
client=""
finish() {
  [ -z "$client" ] || { kill "$client" 2>/dev/null || true; wait "$client" 2>/dev/null || true; }
  [ -z "$server" ] || { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
  rm -rf "$work"
}
trap finish EXIT

# Waits up to $2 tenths of a second for the command in $1 to succeed.
wait_for() {
  local tries=$2
  until eval "$1"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# -displayfd picks a free display number and writes it once the server listens.
Xvfb -displayfd 3 -screen 0 "$((width * scale))x$((height * scale))x24" -nolisten tcp -noreset \
  3>"$work/display" 2>"$work/xvfb.log" &
server=$!
if ! wait_for '[ -s "$work/display" ]' 100; then
  echo "shot: Xvfb named no display: $(tail -n 3 "$work/xvfb.log")" >&2
  exit 1
fi
display=":$(head -n 1 "$work/display")"

# The main window fills the screen: its place, as the program saves it, in a fresh app folder.
mkdir -p "$work/data/UlvoOffice/ulvo-tree" "$work/home" "$work/config" "$work/state" "$work/cache" "$work/run"
chmod 700 "$work/run"
printf '{"version":1,"window":{"mode":"windowed","x":0,"y":0,"width":%d,"height":%d}}\n' "$width" "$height" \
  >"$work/data/UlvoOffice/ulvo-tree/settings.json"
if [ ${#recent[@]} -gt 0 ]; then
  python3 -c 'import json, sys; print(json.dumps(sys.argv[1:]))' "${recent[@]}" \
    >"$work/data/UlvoOffice/ulvo-tree/recent.json"
fi

env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u ULVO_LOCALE -u ULVO_OMARCHY_DIR \
  HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" \
  XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
  QT_SCALE_FACTOR="$scale" ULVO_SMOKE=hold ULVO_NO_DIALOG=1 ULVO_APPEARANCE="$appearance" \
  "$program" ${paths[@]+"${paths[@]}"} >"$work/out" 2>"$work/err" &
client=$!
if ! wait_for 'grep -qs "^ready UlvoTree$" "$work/out" || ! kill -0 "$client" 2>/dev/null' 300 ||
  ! grep -qs "^ready UlvoTree$" "$work/out"; then
  echo "shot: the program did not reach its first frame: $(tail -n 3 "$work/err")" >&2
  exit 1
fi

export DISPLAY="$display"
if [ -n "$page" ]; then
  # Keys go to the window under the pointer: there is no window manager to give focus. The
  # settings window opens centred above the main window; Tab reaches its page list, where each
  # Down opens the next page.
  xdotool mousemove "$((width * scale / 2))" "$((height * scale / 2))"
  xdotool key ctrl+comma
  if ! wait_for '[ "$(xdotool search --onlyvisible --class ulvo-tree 2>/dev/null | wc -l)" -ge 2 ]' 150; then
    echo "shot: the settings window did not open" >&2
    exit 1
  fi
  sleep 0.5
  xdotool key Tab
  for _ in $(seq "$down"); do sleep 0.2; xdotool key Down; done
fi

# The steps, each given time to be drawn before the next.
for ((i = 0; i < ${#steps[@]}; i += 2)); do
  value=${steps[i + 1]}
  case "${steps[i]}" in
    click) xdotool mousemove "$((${value%,*} * scale))" "$((${value#*,} * scale))" click 1 ;;
    key) xdotool key --delay 100 $value ;;
    type) xdotool type --delay 30 -- "$value" ;;
    wait) sleep "$value" ;;
  esac
  sleep 0.3
done

# The picture is taken once two in a row, half a second apart, are the same (opening animations
# and pages that fill in from the background are over), or after ten seconds.
scrot --overwrite "$work/before.png" 2>"$work/scrot.log" || {
  echo "shot: the screenshot failed: $(tail -n 3 "$work/scrot.log")" >&2
  exit 1
}
for _ in $(seq 20); do
  sleep 0.5
  scrot --overwrite "$work/after.png"
  cmp -s "$work/before.png" "$work/after.png" && break
  mv "$work/after.png" "$work/before.png"
done
mv "$work/after.png" "$out"
echo "$out"
