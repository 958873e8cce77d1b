#!/usr/bin/env bash
# The program over a realistic history of 10,000 items (the history-store mix: short and long
# texts, links, code, e-mail addresses, three multi-megabyte texts, and 20 full-HD
# screenshots): time from exec to the first copy stored, peak and idle resident memory, CPU
# and wake-ups (context switches of all its threads) in 30 s of idle, the resident pages of
# each library at idle, and resident memory 25 s after copying a 4K screenshot and two 1 MB
# texts. TOLVI_IDLE_ITEMS=0 starts with an empty history instead.
# Runs the built `tolvi` on DISPLAY (or a private Xvfb) over a private home.
#   bench/idle_memory.sh [build-dir]      (default: build-bench, as scripts/bench builds it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
items=${TOLVI_IDLE_ITEMS:-10000}
. "$root/bench/lib/session.sh"
bench_private_home tolvi-idle
if [[ -z "${DISPLAY:-}" ]]; then
  bench_start_xvfb
fi

data=$XDG_DATA_HOME/Tolvi
database=$data/tolvi.sqlite
if (( items > 0 )); then
  "$build/bench/tolvi-make-history" --items "$items" --images 20 "$data"
fi
"$build/bench/tolvi-make-history" --screenshot "$scratch/screenshot.png" --image-size 3840x2160
python3 - "$scratch" <<'EOF'
import random, sys
random.seed(7)
words = ["".join(random.choice(["ka", "lo", "mi", "ren", "to", "sa", "vel", "dor", "ne", "ul"])
                 for _ in range(random.randint(2, 4))) for _ in range(3000)]
for n in (1, 2):
    text, size = [], 0
    while size < 1_000_000:
        word = random.choice(words)
        text.append(word)
        size += len(word) + 1
    open(f"{sys.argv[1]}/text{n}.txt", "w").write(" ".join(text) + f" #{n}\n")
EOF
if (( items > 0 )); then
  echo "history: $(sqlite3 "$database" 'SELECT count(*) FROM clipboard_item') items," \
    "$(( $(stat -c %s "$database") / 1048576 )) MiB file," \
    "$(sqlite3 "$database" "SELECT count(*) FROM clipboard_item WHERE kind = 'image'") images"
else
  echo "history: empty"
fi

# Keep every item: no count or age limit.
"$build/tools/tolvi-defaults" write tolvi.settings.maxHistoryCount -int 0
"$build/tools/tolvi-defaults" write tolvi.settings.maxHistoryAgeDays -int 0
# A history of 10,000 items is that of someone who has run the program before: the welcome
# window was closed and the default exclusions were applied at an earlier start.
# TOLVI_IDLE_FIRST_RUN=1 measures a first start instead.
if [[ -z "${TOLVI_IDLE_FIRST_RUN:-}" ]]; then
  "$build/tools/tolvi-defaults" write tolvi.settings.hasCompletedOnboarding -bool true
  "$build/tools/tolvi-defaults" write tolvi.settings.hasAppliedDefaultExcludedApps -bool true
fi

now_ms() { date +%s%3N; }
# The instant a row was stored, from its UTC date text, in milliseconds since the epoch.
stored_ms() {
  local at
  # Read-only: asking before the program has made its history must not make the file.
  at=$(sqlite3 -readonly "$database" "SELECT createdAt FROM clipboard_item WHERE previewTitle LIKE '$1%' LIMIT 1" 2>/dev/null)
  [[ -n "$at" ]] && date -u -d "$at" +%s%3N
}

# exec → first copy stored: another client copies a new text every 20 ms from the moment the
# program starts; the first one the program stores ends the measurement.
start=$(now_ms)
"$build/src/app/tolvi" >/dev/null 2>&1 &
program=$!
pids+=($program)
first=""
for attempt in $(seq 1 500); do
  printf 'first copy %s after start' "$attempt" | xclip -selection clipboard 2>/dev/null &
  pids+=($!)
  sleep 0.02
  if first=$(stored_ms "first copy"); then break; fi
done
if [[ -z "$first" ]] || ! kill -0 "$program" 2>/dev/null; then
  echo "the program stored no copy within 10 s, or it ended" >&2
  exit 1
fi
echo "exec to first copy stored: $(( first - start )) ms"

sleep 8
grep -E 'VmHWM|VmRSS|RssAnon|RssFile' "/proc/$program/status" | sed 's/^/after start-up: /'
# The high-water mark before anything is copied: the peak of start-up itself.
startup_peak_kib=$(awk '/VmHWM/ {print $2}' "/proc/$program/status")
# Context switches of every thread, as "name switches" lines (a thread that ended is not
# counted; one that started in between counts whole).
switches() {
  local task
  for task in "/proc/$program"/task/*; do
    printf '%s %s\n' "$(tr ' ' '_' <"$task/comm")" \
      "$(awk '/ctxt_switches/ {n += $2} END {print n}' "$task/status")"
  done
}
ticks_per_second=$(getconf CLK_TCK)
before=$(awk '{print $14 + $15}' "/proc/$program/stat")
switches >"$scratch/switches.before"
sleep 30
switches >"$scratch/switches.after"
after=$(awk '{print $14 + $15}' "/proc/$program/stat")
echo "CPU while idle: $(( (after - before) * 1000 / ticks_per_second )) ms in 30 s"
awk 'NR == FNR {before[$1] += $2; next} {after[$1] += $2}
     END {for (n in after) {d = after[n] - before[n]; total += d; if (d) list = list " " n " " d}
          print "context switches while idle: " total " in 30 s (" substr(list, 2) ")"}' \
  "$scratch/switches.before" "$scratch/switches.after"
idle_kib=$(awk '/VmRSS/ {print $2}' "/proc/$program/status")
echo "idle resident memory: $(( idle_kib / 1024 )) MiB"
# Resident pages at idle by what they belong to: each library and file, the heap, the
# rest of the anonymous memory; 0.1 MiB and more.
awk '/^[0-9a-f]+-[0-9a-f]+ / {name = NF >= 6 ? $6 : "[anonymous]"; sub(".*/", "", name); next}
     /^Rss:/ {rss[name] += $2}
     END {for (n in rss) if (rss[n] >= 100) printf "%.1f %s\n", rss[n] / 1024, n}' \
  "/proc/$program/smaps" | sort -rn | awk '{printf "  %s MiB %s\n", $1, $2}' | sed 's/^/resident at idle: /'

# Large copies, then 25 s of quiet.
xclip -selection clipboard -t image/png -i "$scratch/screenshot.png" &
pids+=($!)
sleep 3
xclip -selection clipboard -i "$scratch/text1.txt" &
pids+=($!)
sleep 3
xclip -selection clipboard -i "$scratch/text2.txt" &
pids+=($!)
sleep 3
echo "after the large copies: $(grep VmRSS "/proc/$program/status")," \
  "$(sqlite3 "$database" "SELECT count(*) FROM clipboard_item WHERE createdAt > strftime('%Y-%m-%d %H:%M:%f', 'now', '-20 seconds')") new rows"
sleep 25
later_kib=$(awk '/VmRSS/ {print $2}' "/proc/$program/status")
echo "resident memory 25 s after the large copies: $(( later_kib / 1024 )) MiB" \
  "($(( (later_kib - idle_kib) / 1024 )) MiB over idle)"
echo "peak resident memory during start-up: $(( startup_peak_kib / 1024 )) MiB"
echo "peak resident memory over the whole run (the large copies included):" \
  "$(( $(awk '/VmHWM/ {print $2}' "/proc/$program/status") / 1024 )) MiB"
