#!/usr/bin/env bash
# Start-up and exit of the program over realistic histories of 10,000 and 100,000 items (the
# history-store mix, 20 screenshots), on a private Xvfb with openbox:
#  - exec → first copy stored: another client copies a new text every 20 ms from exec on,
#    and the first one the program stores ends the measurement;
#  - resident memory 10 s and 30 s after exec, the peak, and the CPU used in those 30 s;
#  - exit: SIGTERM → the process gone.
# Each start follows a clean exit (one start before the measured ones leaves that record),
# except the last of each size, which follows a SIGKILL: after such a start the whole history
# is looked through, which shows in its CPU.
#   bench/start_and_exit.sh [build-dir]      (default: build-bench, as scripts/bench builds it)
# TOLVI_START_SIZES="10000 100000" and TOLVI_START_RUNS=3 choose what runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
sizes=${TOLVI_START_SIZES:-10000 100000}
runs=${TOLVI_START_RUNS:-3}
. "$root/bench/lib/session.sh"
bench_private_home tolvi-start
unset QT_QPA_PLATFORM
bench_start_xvfb
bench_start_openbox
sleep 1

defaults=$build/tools/tolvi-defaults
"$defaults" write tolvi.settings.hasCompletedOnboarding -bool true
"$defaults" write tolvi.settings.hasAppliedDefaultExcludedApps -bool true
"$defaults" write tolvi.settings.maxHistoryCount -int 0
"$defaults" write tolvi.settings.maxHistoryAgeDays -int 0
data=$XDG_DATA_HOME/Tolvi
database=$data/tolvi.sqlite
ticks=$(getconf CLK_TCK)
now_ms() { date +%s%3N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
kib() { awk "/^$1:/ {print \$2}" "/proc/$2/status"; }
# Sleeps until $2 ms after the instant $1 (ms since the epoch); at once when that has passed.
sleep_until() {
  local left=$(( $1 + $2 - $(now_ms) ))
  (( left > 0 )) && sleep "$(printf '%d.%03d' $(( left / 1000 )) $(( left % 1000 )))"
  return 0
}

# One start: copies until one is stored, then the figures above. $1: run label. Prints one
# line.
measure_start() {
  local label=$1 start program first="" at
  start=$(now_ms)
  "$build/src/app/tolvi" >/dev/null 2>&1 &
  program=$!
  for attempt in $(seq 1 500); do
    printf 'bench copy %s %s' "$label" "$attempt" | xclip -selection clipboard 2>/dev/null &
    pids+=($!)
    sleep 0.02
    at=$(sqlite3 -readonly "$database" "SELECT createdAt FROM clipboard_item WHERE previewTitle LIKE 'bench copy $label %' LIMIT 1" 2>/dev/null || true)
    if [[ -n "$at" ]]; then
      first=$(( $(date -u -d "$at" +%s%3N) - start ))
      break
    fi
  done
  sleep_until "$start" 10000
  local rss10 rss30 hwm cpu
  rss10=$(( $(kib VmRSS "$program") / 1024 ))
  sleep_until "$start" 30000
  rss30=$(( $(kib VmRSS "$program") / 1024 ))
  hwm=$(( $(kib VmHWM "$program") / 1024 ))
  cpu=$(( $(awk '{print $14 + $15}' "/proc/$program/stat") * 1000 / ticks ))
  local stop gone
  stop=$(now_ms)
  kill -TERM "$program"
  wait "$program" 2>/dev/null || true
  gone=$(( $(now_ms) - stop ))
  echo "$label: first copy stored ${first:-none} ms," \
    "RSS ${rss10}/${rss30} MiB at 10/30 s, peak ${hwm} MiB, CPU ${cpu} ms in 30 s, exit ${gone} ms" \
    "(load $(cut -d' ' -f1-3 /proc/loadavg))"
  echo "$first $rss10 $rss30 $hwm $cpu $gone" >>"$scratch/figures"
}

for items in $sizes; do
  rm -rf "$data"
  "$build/bench/tolvi-make-history" --items "$items" --images 20 "$data" >/dev/null
  echo "history: $(sqlite3 "$database" 'SELECT count(*) FROM clipboard_item') items," \
    "$(( $(stat -c %s "$database") / 1048576 )) MiB file"
  # The starts that leave the record of a clean exit after a sound look: the first start on
  # a history made elsewhere looks through all of it, and a look cut short by the exit is due
  # again at the next start.
  for attempt in 1 2 3 4; do
    "$build/src/app/tolvi" >/dev/null 2>&1 &
    program=$!
    sleep 30
    kill -TERM "$program"
    wait "$program" 2>/dev/null || true
    grep -q lastSoundCheck "$database.last-run" 2>/dev/null &&
      ! grep -q pendingReason "$database.last-run" && break
  done
  rm -f "$scratch/figures"
  for run in $(seq 1 "$runs"); do
    measure_start "clean-$items-$run"
    sleep 1
  done
  for column in 1 2 3 4 5 6; do
    printf '%s ' "$(awk -v c=$column '{print $c}' "$scratch/figures" | median)"
  done | awk -v n="$items" '{print "median of the clean starts, " n " items: first copy stored " $1 " ms, RSS " $2 "/" $3 " MiB at 10/30 s, peak " $4 " MiB, CPU " $5 " ms in 30 s, exit " $6 " ms"}'
  # A start after a kill.
  "$build/src/app/tolvi" >/dev/null 2>&1 &
  program=$!
  sleep 5
  kill -KILL "$program"
  wait "$program" 2>/dev/null || true
  measure_start "unclean-$items"
  echo "record after it: $(cat "$database.last-run" 2>/dev/null || echo none)"
done
