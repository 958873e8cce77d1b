#!/usr/bin/env bash
# The idle program over a history of 10,000 items: resident memory and CPU while nothing is
# copied. Runs the built `tolvi` on DISPLAY (or a private Xvfb) over a private home.
#   bench/idle_memory.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
scratch=$(mktemp -d /tmp/tolvi-idle.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

export HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data
export XDG_CACHE_HOME=$scratch/cache XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
if [[ -z "${DISPLAY:-}" ]]; then
  mkfifo "$scratch/displayfd"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$scratch/displayfd" >/dev/null 2>&1 &
  pids+=($!)
  read -r -t 20 number <"$scratch/displayfd"
  export DISPLAY=:$number
fi

# Keep every item: no count or age limit.
"$build/tools/tolvi-defaults" write tolvi.settings.maxHistoryCount -int 0
"$build/tools/tolvi-defaults" write tolvi.settings.maxHistoryAgeDays -int 0
"$build/src/app/tolvi" >/dev/null 2>&1 &
first=$!
sleep 3
kill "$first"; wait "$first" || true

sqlite3 "$XDG_DATA_HOME/Tolvi/tolvi.sqlite" "
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
INSERT INTO clipboard_item (kind, textContent, previewTitle, contentHash, byteSize, isPinned,
                            createdAt, lastCopiedAt)
SELECT 'text', 'Item ' || i || ' with some words people copy, and a token ' || hex(randomblob(16)),
       'Item ' || i, lower(hex(randomblob(32))), 90, 0,
       strftime('%Y-%m-%d %H:%M:%f', 'now', '-' || i || ' minutes'),
       strftime('%Y-%m-%d %H:%M:%f', 'now', '-' || i || ' minutes')
FROM n;"

"$build/src/app/tolvi" >/dev/null 2>&1 &
program=$!
pids+=($program)
sleep 8
ticks_per_second=$(getconf CLK_TCK)
before=$(awk '{print $14 + $15}' "/proc/$program/stat")
sleep 20
after=$(awk '{print $14 + $15}' "/proc/$program/stat")
echo "items: $(sqlite3 "$XDG_DATA_HOME/Tolvi/tolvi.sqlite" 'SELECT count(*) FROM clipboard_item')"
grep -E 'VmRSS|RssAnon|RssFile' "/proc/$program/status"
echo "shared objects mapped: $(awk '$6 ~ /\.so/ {print $6}' "/proc/$program/maps" | sort -u | wc -l)"
echo "CPU while idle: $(( (after - before) * 1000 / ticks_per_second )) ms in 20 s"
