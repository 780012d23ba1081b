#!/usr/bin/env bash
# The built program as a user starts it, on the offscreen platform with fresh home and data
# folders: the smoke run, an ignored smoke value, a hand-over to a running copy, and a launch
# argument that has no place.
set -euo pipefail
program=$(realpath "$1")
work=$(mktemp -d)
held=""
cleanup() {
  if [ -n "$held" ]; then kill "$held" 2>/dev/null || true; wait "$held" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
export XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime
export QT_QPA_PLATFORM=offscreen ULVO_NO_DIALOG=1 LANG=C
unset ULVO_SMOKE ULVO_STALLS ULVO_LOCALE ULVO_APPEARANCE ULVO_OMARCHY_SYNC ULVO_OMARCHY_DIR ULVO_REDUCE_MOTION
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
log=$XDG_DATA_HOME/UlvoOffice/ulvo-tree/ulvo.log

fail() {
  echo "smoke: $*" >&2
  [ -f "$log" ] && sed 's/^/  log: /' "$log" >&2
  exit 1
}
expect_log() {
  grep -qF -- "$1" "$log" || fail "the log lacks: $1"
}
# Waits up to ten seconds for a line in the log.
wait_for_log() {
  for _ in $(seq 100); do
    if [ -f "$log" ] && grep -qF -- "$1" "$log"; then return 0; fi
    sleep 0.1
  done
  fail "the log never showed: $1"
}

# The smoke run: one frame, the ready line, exit code 0.
status=0
out=$(ULVO_SMOKE=1 timeout 60 "$program" 2>"$work/stderr") || status=$?
[ "$status" -eq 0 ] || fail "the smoke run ended with $status: $(cat "$work/stderr")"
[ "$out" = "ready UlvoTree" ] || fail "the smoke run printed '$out'"
[ "$(ULVO_SMOKE=1 timeout 60 "$program" 2>/dev/null | od -c | head -1)" = "$(printf 'ready UlvoTree\n' | od -c | head -1)" ] \
  || fail "the ready line is not exactly one line"
expect_log "UlvoTree 0.1.8 started"
expect_log "i18n: locale en -> en-US"
expect_log "theme: no Omarchy on this machine"
expect_log "UlvoTree window open"

# Any other smoke value is warned and the program runs normally, until it is stopped.
rm -f "$log"
ULVO_SMOKE=yes "$program" >"$work/yes-out" 2>/dev/null &
held=$!
wait_for_log "UlvoTree window open"
expect_log "run: ULVO_SMOKE=yes is not 1 or hold, ignored"
kill "$held"; wait "$held" 2>/dev/null || true; held=""
[ ! -s "$work/yes-out" ] || fail "a normal run printed: $(cat "$work/yes-out")"

# A second launch hands its paths to the running copy and ends with 0 at once.
rm -f "$log"
ULVO_SMOKE=hold "$program" >/dev/null 2>&1 &
held=$!
wait_for_log "UlvoTree window open"
status=0
(cd "$work" && timeout 30 "$program" first /tmp/second >"$work/second-out" 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "the second launch ended with $status: $(cat "$work/second-out")"
kill -0 "$held" 2>/dev/null || fail "the running copy ended with the hand-over"
expect_log "instance: another copy handed over 2 files"
kill "$held"; wait "$held" 2>/dev/null || true; held=""

# A launch argument that has no place stops the start-up with exit code 1 and says why.
status=0
timeout 30 "$program" "" >/dev/null 2>"$work/empty-err" || status=$?
[ "$status" -eq 1 ] || fail "an empty argument ended with $status"
grep -qF "a launch argument has no place: cannot make an empty path absolute" "$work/empty-err" \
  || fail "an empty argument said: $(cat "$work/empty-err")"
echo "smoke: all runs as expected"
