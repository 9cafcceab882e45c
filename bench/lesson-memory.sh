#!/usr/bin/env bash
# Resident memory of the student window over lesson openings: signed in as
# the demo's student (offscreen, so without OpenGL), each round opens a lesson
# with a video, waits until it plays and goes back. Memory should stay flat
# however many lessons are opened.
#
# Usage: bench/lesson-memory.sh [rounds] [build dir]
#   rounds: 40 by default. Prints the resident size (KiB) after the first
#   round, every tenth and the last, the growth per round from the first to
#   the last, and the growth per round once warm (the slope from the tenth
#   round on). With LUMERA_MEMORY_VERBOSE=1 each round's figure too.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-40}"
build="${2:-${LUMERA_BUILD_DIR:-$root/build}}"
ninja -C "$build" lesson_memory_probe lumera-demo >/dev/null
. "$root/bench/demo-school.sh"
bench_demo_school "$build" lesson-memory.sh

out="$("$build/bench/lesson_memory_probe" "$url" "$rounds" 2>"$work/probe.log")" || {
  cat "$work/probe.log" >&2; exit 1; }
[ "${LUMERA_MEMORY_VERBOSE:-0}" = 0 ] || cat "$work/probe.log" >&2
echo "$out"
first="$(sed -n 's/.*"firstKiB":\([0-9]*\).*/\1/p' <<<"$out")"
last="$(sed -n 's/.*"lastKiB":\([0-9]*\).*/\1/p' <<<"$out")"
from="$(sed -n 's/.*"slopeFromRound":\([0-9]*\).*/\1/p' <<<"$out")"
slope="$(sed -n 's/.*"slopeKiB":\([0-9.-]*\).*/\1/p' <<<"$out")"
echo "resident after round 1: $first KiB; at the end, after round $rounds: $last KiB;" \
  "growth per round: $(( (last - first) / (rounds > 1 ? rounds - 1 : 1) )) KiB; from round $from on: $slope KiB"
