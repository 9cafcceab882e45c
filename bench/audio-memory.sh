#!/usr/bin/env bash
# What audio players cost while nothing plays (offscreen, against the demo
# school's recordings): threads and resident memory of
#   a column of 30 audio blocks, each showing its length      (beside none)
#   20 voice messages, each played to its end                 (beside none)
#   a lesson page with 30 audio blocks                        (beside a lesson without)
#   25 lessons with 10 audio blocks opened one after another, and with 30
#   (the growth per lesson from the sixth on)
# Each beside its floor: the same window without the players, bare and with
# the media engine's libraries mapped (one player opened a recording and went
# down: what any player pays once per process, about 13 MB of libmpv's and
# FFmpeg's relocated pages; their pages that are still the files' bytes go
# with the last engine). Goal: the first three at most 12 threads and 30 MB over
# their floor; the lessons opened in turn grow at most 1 MB a lesson after
# the fifth.
#
# Usage: bench/audio-memory.sh [build dir]
#   AUDIO_MEMORY_PROBE=<path> runs another build's probe (its figures beside these).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${LUMERA_BUILD_DIR:-$root/build}}"
ninja -C "$build" audio_memory_probe lumera-demo >/dev/null
probe="${AUDIO_MEMORY_PROBE:-$build/bench/audio_memory_probe}"
. "$root/bench/demo-school.sh"
bench_demo_school "$build" audio-memory.sh
# The recordings are made on the first request.
for _ in $(seq 600); do
  curl -sf -o /dev/null "$url/uploads/audio/warm.mp3" && break
  sleep 0.2
done

# The blocks come into a process that never started the engine (a probe of
# an older build ignores this and maps it first: its "over bare" is the figure).
export LUMERA_AUDIO_BARE_FLOOR=1
field() { sed -n "s/.*\"$2\":\([0-9.-]*\).*/\1/p" <<<"$1"; }
run() {
  local out
  out="$("$probe" "$url" "$@" 2>>"$work/probe.log")" || { cat "$work/probe.log" >&2; exit 1; }
  echo "$out"
}
for spec in "column 30" "voices 20" "lesson 30" "lesson 10"; do
  # shellcheck disable=SC2086
  out="$(run $spec)"
  t0="$(field "$out" threadsBare)"; r0="$(field "$out" residentBareKiB)"
  tb="$(field "$out" threadsBefore)"; ta="$(field "$out" threadsAfter)"
  rb="$(field "$out" residentBeforeKiB)"; ra="$(field "$out" residentAfterKiB)"
  printf '%-10s threads %4d, engine mapped %4d -> %4d (+%d)   resident %7d, engine mapped %7d -> %7d KiB (+%d MB; +%d MB over bare)\n' \
    "$spec" "$t0" "$tb" "$ta" $(( ta - tb )) "$r0" "$rb" "$ra" $(( (ra - rb) / 1024 )) $(( (ra - r0) / 1024 ))
done
for blocks in 10 30; do
  out="$(run lessons "$blocks" 25)"
  echo "$out"
  printf 'lessons of %d blocks, 25 in turn: growth per lesson from the sixth on %s KiB\n' "$blocks" \
    "$(field "$out" slopeKiB)"
done
[ ! -s "$work/probe.log" ] || { echo "probe log:" >&2; sort "$work/probe.log" | uniq -c | sort -rn | head -20 >&2; }
