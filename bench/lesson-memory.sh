#!/usr/bin/env bash
# Resident memory of the student window over lesson openings: signed in as
# the demo's student (offscreen, so without OpenGL), each round opens a lesson
# with a video, waits until it plays and goes back. Memory should stay flat
# however many lessons are opened.
#
# Usage: bench/lesson-memory.sh [rounds] [build dir]
#   rounds: 40 by default. Prints the resident size (KiB) after the first
#   round, every tenth and the last, and the growth per round after the first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-40}"
build="${2:-${LUMERA_BUILD_DIR:-$root/build}}"
ninja -C "$build" lesson_memory_probe lumera-demo >/dev/null
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

work="$(mktemp -d)"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
log="$work/demo.log"
"$build/demo/lumera-demo" --port 0 >"$log" 2>/dev/null &
demo_pid=$!
trap 'kill "$demo_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 600); do grep -q '^LISTENING ' "$log" && break; sleep 0.1; done
url="$(sed -n 's/^LISTENING //p' "$log" | head -n1)"
[ -n "$url" ] || { echo "lesson-memory.sh: the demo school did not start" >&2; exit 1; }

out="$("$build/bench/lesson_memory_probe" "$url" "$rounds" 2>"$work/probe.log")" || {
  cat "$work/probe.log" >&2; exit 1; }
echo "$out"
first="$(sed -n 's/.*"firstKiB":\([0-9]*\).*/\1/p' <<<"$out")"
last="$(sed -n 's/.*"lastKiB":\([0-9]*\).*/\1/p' <<<"$out")"
echo "resident after round 1: $first KiB; after round $rounds: $last KiB;" \
  "growth per round: $(( (last - first) / (rounds > 1 ? rounds - 1 : 1) )) KiB"
