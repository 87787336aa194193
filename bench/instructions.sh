#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
# SPDX-License-Identifier: MIT
# The instructions of the side-by-side reads of bench_binding, counted by callgrind: a document
# bound afresh, the same reads again, and pugixml's; each a read's, and the first two over
# pugixml's. Each is the difference between a shorter and a longer run over the difference in
# reads, so that what a run does once (the first calls into each library) falls out.
set -euo pipefail
binary=${1:-build-bench/bench/bench_binding}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints the reads and the instructions of one run: instructionsOf READ MIN_TIME
instructionsOf() {
  VELMORA2_COLLECT=$1 valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$work/out" \
    "$binary" --benchmark_filter=Read22_SideBySide --benchmark_min_time="$2" >/dev/null 2>"$work/log"
  echo "$(sed -n "s/^collected $1 //p" "$work/log") $(sed -n 's/^totals: //p' "$work/out")"
}

declare -A perRead
for read in fresh again pugixml; do
  read -r shortReads shortTotal < <(instructionsOf "$read" 0.1)
  read -r longReads longTotal < <(instructionsOf "$read" 0.4)
  perRead[$read]=$(((longTotal - shortTotal) / (longReads - shortReads)))
  printf '%-8s %6d instructions a read\n' "$read" "${perRead[$read]}"
done
awk -v f="${perRead[fresh]}" -v a="${perRead[again]}" -v p="${perRead[pugixml]}" \
  'BEGIN { printf "fresh_x_pugixml=%.2f again_x_pugixml=%.2f (instructions)\n", f / p, a / p }'
