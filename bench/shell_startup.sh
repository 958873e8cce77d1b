#!/usr/bin/env bash
# The shell of the program, measured end to end on a private Xvfb display with openbox and an
# XEmbed tray (trayer), over realistic histories:
#  - start-up with 10,000 items, 1,000 of them screenshots: exec to the tray icon docked, and
#    exec to the first copy stored (another client copies every 20 ms from the start), median
#    of 5 starts;
#  - the tray menu with 100,000 items: click on the icon to the menu drawn, median of 10;
#  - idle after start-up with 10,000 items: resident memory and CPU over 20 s.
#   bench/shell_startup.sh [build-dir]      (default: build-bench, as scripts/bench builds it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
. "$root/bench/lib/session.sh"
bench_private_home tolvi-shell
unset QT_QPA_PLATFORM
bench_start_xvfb
bench_start_openbox
trayer --edge bottom --align right --widthtype pixel --width 200 --heighttype pixel --height 32 >/dev/null 2>&1 &
pids+=($!)
sleep 1

defaults=$build/tools/tolvi-defaults
"$defaults" write tolvi.settings.hasCompletedOnboarding -bool true
"$defaults" write tolvi.settings.maxHistoryCount -int 0
"$defaults" write tolvi.settings.maxHistoryAgeDays -int 0
now_ms() { date +%s%3N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
data=$XDG_DATA_HOME/Tolvi
database=$data/tolvi.sqlite

stop_program() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

# Start-up with 10,000 items and 1,000 screenshots.
"$build/bench/tolvi-make-history" --items 10000 --images 1000 --image-size 1280x800 "$data" >/dev/null
echo "history: $(sqlite3 "$database" 'SELECT count(*) FROM clipboard_item') items," \
  "$(sqlite3 "$database" "SELECT count(*) FROM clipboard_item WHERE kind = 'image'") images," \
  "$(du -sm "$data" | cut -f1) MiB"
docked=()
recorded=()
for run in 1 2 3 4 5; do
  start=$(now_ms)
  "$build/src/app/tolvi" >/dev/null 2>&1 &
  program=$!
  docked+=("$("$build/bench/tolvi-tray-watch" docked "$start")")
  stored=""
  for attempt in $(seq 1 200); do
    printf 'copy %s of run %s' "$attempt" "$run" | xclip -selection clipboard 2>/dev/null &
    pids+=($!)
    sleep 0.02
    at=$(sqlite3 "$database" "SELECT createdAt FROM clipboard_item WHERE previewTitle LIKE 'copy % of run $run' ORDER BY id LIMIT 1")
    if [[ -n "$at" ]]; then stored=$(( $(date -u -d "$at" +%s%3N) - start )); break; fi
  done
  recorded+=("$stored")
  stop_program "$program"
  sleep 0.5
done
echo "exec to tray icon docked (10,000 items, 1,000 images): median $(printf '%s\n' "${docked[@]}" | median) ms of ${docked[*]}"
echo "exec to first copy stored: median $(printf '%s\n' "${recorded[@]}" | median) ms of ${recorded[*]}"

# Idle after start-up.
"$build/src/app/tolvi" >/dev/null 2>&1 &
program=$!
"$build/bench/tolvi-tray-watch" docked "$(now_ms)" >/dev/null
sleep 10
ticks=$(getconf CLK_TCK)
before=$(awk '{print $14 + $15}' "/proc/$program/stat")
sleep 20
after=$(awk '{print $14 + $15}' "/proc/$program/stat")
echo "idle (10,000 items): resident $(( $(awk '/VmRSS/ {print $2}' "/proc/$program/status") / 1024 )) MiB," \
  "CPU $(( (after - before) * 1000 / ticks )) ms in 20 s"
stop_program "$program"

# The tray menu with 100,000 items.
rm -rf "$data"
"$build/bench/tolvi-make-history" --items 100000 --images 20 --no-huge-texts "$data" >/dev/null
"$build/src/app/tolvi" >/dev/null 2>&1 &
program=$!
"$build/bench/tolvi-tray-watch" docked "$(now_ms)" >/dev/null
sleep 3
opened=()
for run in $(seq 1 10); do
  opened+=("$("$build/bench/tolvi-tray-watch" menu)")
  xdotool key Escape
  sleep 0.3
done
echo "click to tray menu drawn (100,000 items): median $(printf '%s\n' "${opened[@]}" | median) ms of ${opened[*]}"
stop_program "$program"
