#!/usr/bin/env bash
# The history panel as a user meets it, on Xvfb with openbox, over a realistic history
# (tolvi-make-history: short and long texts, links, code, e-mail addresses, multi-megabyte
# texts and full-HD screenshots) of 10,000 and then 100,000 items:
#   open     global shortcut -> panel focused, and painted with its list (median of 7)
#   hide     Escape -> the panel's window unmapped (median and max of the 7 opens)
#   search   last typed key -> repainted list, less the 150 ms search debounce (median of 5);
#            then for a word most items hold, one about a tenth hold and a rare one: median
#            and max of the list's rows painted (the scroll bar and the preview left out: the
#            handle moves again when the rest of a long result is added below the rows in
#            view, and the preview counts a long text after it is shown) and of everything
#            settled (nothing changed for a second, so a late scroll bar change counts)
#   arrow    Down -> repainted list and preview, over the first 30 rows (median and max)
#   copy     Down -> repainted while copies arrive (max): what a copy costs the open panel;
#            the first change (the key's answer) and the settled panel, which also holds
#            the copied row landing and, rows under a minute old counting their age each
#            second, an age changing
#   big      a 50 MB text and a 4K screenshot copied last: arrowing between them 5 times,
#            Down/Up -> first change and settled (max; for the text until its whole length
#            is read into the preview's scroll range and its facts are counted), and memory
#            before opening, with the text selected and after hiding
#   memory   resident memory of the idle program, with the panel open, and after hiding it;
#            the peak during the searches (from the first search to the last, the program's
#            high-water mark reset before them)
# Needs panel-probe and tolvi-make-history (built by scripts/bench).
#   bench/panel_latency.sh [build-dir]        (default: build-bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
sizes=${TOLVI_PANEL_ITEMS:-"10000 100000"}
. "$root/bench/lib/session.sh"
bench_private_home tolvi-panel
bench_start_xvfb
bench_start_openbox
sleep 0.5

probe=$build/bench/panel-probe
# The search field's caret blinks on its own; what is measured is the list and the preview.
export PANEL_PROBE_SKIP_TOP=60
defaults=$build/tools/tolvi-defaults
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
maximum() { sort -n | tail -1; }
rss_mb() { awk '/VmRSS/ {printf "%.1f", $2/1024}' "/proc/$1/status"; }

# What the "big" run copies: a 50 MB text (a dump of base64 lines) and a 4K screenshot.
head -c 37000000 /dev/urandom | base64 -w 100 >"$scratch/big.txt"
"$build/bench/tolvi-make-history" --screenshot "$scratch/4k.png" --image-size 3840x2160 >/dev/null

for items in $sizes; do
  data=$XDG_DATA_HOME/Tolvi
  rm -rf "$data" "$XDG_CONFIG_HOME/Tolvi"
  "$build/bench/tolvi-make-history" --items "$items" --images 20 "$data" >/dev/null
  "$defaults" write tolvi.settings.maxHistoryCount -int 0
  "$defaults" write tolvi.settings.maxHistoryAgeDays -int 0
  "$defaults" write tolvi.settings.hasCompletedOnboarding -bool true
  # A word that many items hold, as people search for.
  word=$(sqlite3 "$data/tolvi.sqlite" "SELECT previewTitle FROM clipboard_item WHERE kind = 'text' LIMIT 1 OFFSET 17" \
    | tr -cs '[:alpha:]' '\n' | awk 'length >= 4' | head -1 | tr '[:upper:]' '[:lower:]')

  "$build/src/app/tolvi" >"$scratch/app.log" 2>&1 &
  app=$!
  pids+=($app)
  sleep 6 # start-up, the first sweep, the first list
  idle=$(rss_mb $app)

  opens=() hides=()
  for run in 1 2 3 4 5 6 7; do
    xdotool mousemove 900 500
    opens+=("$("$probe" open | awk '{print $2" "$4}')")
    [[ $run == 7 ]] && open_rss=$(rss_mb $app)
    hides+=("$("$probe" hide | awk '{print $2}')")
    sleep 0.6
  done
  focused=$(printf '%s\n' "${opens[@]}" | awk '{print $1}' | median)
  painted=$(printf '%s\n' "${opens[@]}" | awk '{print $2}' | median)
  hide_median=$(printf '%s\n' "${hides[@]}" | median)
  hide_max=$(printf '%s\n' "${hides[@]}" | maximum)
  sleep 2
  hidden=$(rss_mb $app)

  # The searches' peak: the high-water mark starts again from what is resident now.
  echo 5 >"/proc/$app/clear_refs"

  searches=()
  for run in 1 2 3 4 5; do
    "$probe" open >/dev/null
    searches+=("$("$probe" type "$word" | awk '{print $2 - 150}')")
    "$probe" key Escape >/dev/null
    sleep 0.6
  done
  search=$(printf '%s\n' "${searches[@]}" | median)

  # Words by how many items hold them (the generated texts are made of such words).
  vocabulary="CREATE VIRTUAL TABLE temp.v USING fts5vocab(main, 'clipboard_item_fts', 'row');"
  letters="length(term) >= 4 AND term NOT GLOB '*[^a-z]*'"
  common=$(sqlite3 "$data/tolvi.sqlite" "$vocabulary SELECT term FROM temp.v WHERE $letters ORDER BY doc DESC LIMIT 1")
  rare=$(sqlite3 "$data/tolvi.sqlite" "$vocabulary SELECT term FROM temp.v WHERE $letters ORDER BY abs(doc - $items / 500) LIMIT 1")
  by_word=""
  for probe_word in "$common" "$word" "$rare"; do
    held=$(sqlite3 "$data/tolvi.sqlite" "SELECT count(*) FROM clipboard_item_fts WHERE clipboard_item_fts MATCH '$probe_word'")
    runs=()
    for run in 1 2 3 4 5; do
      "$probe" open >/dev/null
      runs+=("$(PANEL_PROBE_SETTLE_MS=1000 PANEL_PROBE_SKIP_X=${PANEL_PROBE_SKIP_X:-340-760} \
                "$probe" type "$probe_word" | awk '{print $4 - 150, $2 - 150}')")
      "$probe" key Escape >/dev/null
      sleep 0.6
    done
    rows_median=$(printf '%s\n' "${runs[@]}" | awk '{print $1}' | median)
    rows_max=$(printf '%s\n' "${runs[@]}" | awk '{print $1}' | maximum)
    all_median=$(printf '%s\n' "${runs[@]}" | awk '{print $2}' | median)
    all_max=$(printf '%s\n' "${runs[@]}" | awk '{print $2}' | maximum)
    by_word+=" '${probe_word}' (${held} items): rows ${rows_median}/${rows_max} ms, settled ${all_median}/${all_max} ms;"
  done
  search_peak=$(awk '/VmHWM/ {printf "%.1f", $2/1024}' "/proc/$app/status")

  "$probe" open >/dev/null
  arrows=()
  for run in $(seq 30); do arrows+=("$("$probe" key Down | awk '{print $2}')"); done
  arrow_median=$(printf '%s\n' "${arrows[@]}" | median)
  arrow_max=$(printf '%s\n' "${arrows[@]}" | maximum)

  copies=()
  for run in 1 2 3 4 5; do
    printf 'copy %s while the panel is open %s' "$run" "$RANDOM" | xclip -selection clipboard -t UTF8_STRING -i
    for step in 1 2 3; do copies+=("$("$probe" key Down | awk '{print $2, $4}')"); done
  done
  copy_max=$(printf '%s\n' "${copies[@]}" | awk '{print $1}' | maximum)
  copy_first_max=$(printf '%s\n' "${copies[@]}" | awk '{print $2}' | maximum)
  "$probe" key Escape >/dev/null

  # The 50 MB text, then the 4K screenshot: the two newest items.
  xclip -selection clipboard -t UTF8_STRING -i "$scratch/big.txt"
  sleep 8
  xclip -selection clipboard -t image/png -i "$scratch/4k.png"
  sleep 7 # captured, and the store's quiet-period release after it
  big_before=$(rss_mb $app)
  "$probe" open >/dev/null
  big_text=() big_image=()
  for run in 1 2 3 4 5; do
    big_text+=("$("$probe" key Down | awk '{print $2, $4}')")
    [[ $run == 1 ]] && big_rss=$(rss_mb $app)
    big_image+=("$("$probe" key Up | awk '{print $2, $4}')")
  done
  big_text_max=$(printf '%s\n' "${big_text[@]}" | awk '{print $1}' | maximum)
  big_text_first_max=$(printf '%s\n' "${big_text[@]}" | awk '{print $2}' | maximum)
  big_image_max=$(printf '%s\n' "${big_image[@]}" | awk '{print $1}' | maximum)
  big_image_first_max=$(printf '%s\n' "${big_image[@]}" | awk '{print $2}' | maximum)
  "$probe" key Escape >/dev/null
  sleep 7 # the store's quiet-period release gives freed heap back
  big_hidden=$(rss_mb $app)

  echo "items $items: open focused ${focused} ms, painted ${painted} ms; Escape to unmapped median ${hide_median} ms, max ${hide_max} ms;" \
       "search '${word}' ${search} ms after the debounce;" \
       "search by word (median/max after the debounce):${by_word}" \
       "arrow median ${arrow_median} ms, max ${arrow_max} ms; Down while copying: first change max ${copy_first_max} ms, settled max ${copy_max} ms;" \
       "Down onto the 50 MB text: first change max ${big_text_first_max} ms, settled max ${big_text_max} ms;" \
       "Up onto the 4K image: first change max ${big_image_first_max} ms, settled max ${big_image_max} ms;" \
       "memory before opening ${big_before} MB, with the 50 MB text selected ${big_rss} MB, after hiding ${big_hidden} MB;" \
       "memory idle ${idle} MB, open ${open_rss} MB, hidden ${hidden} MB, peak during the searches ${search_peak} MB"
  kill $app; wait $app 2>/dev/null || true
done
