#!/usr/bin/env bash
# Peak resident memory (VmHWM) of the staff window against the demo school,
# signed in as staff with every section visited (offscreen), beside a bare
# Qt window's. Goal: client <= 2 x bare + the data received.
#
# Usage: bench/memory.sh [--scale N] [build dir]
#   --scale N: the demo school with N times the clients, dialogs and payments.
#   Builds memory_probe and lumera-demo first, then runs the bare window and
#   the client MEMORY_RUNS times (5 by default), one demo school for all runs,
#   and prints every run's stages and, per stage, the minimum and median:
#     bare window            an application showing one empty window
#     signed in, loaded      the staff session signed in, its start-up loads done, no window
#     first section          the window shown on its first section
#     all sections           after every section was visited (the figure the goal is about)
#     resident after visit   what is resident right after the visit (not a peak)
#     data received          the answer bytes of the run (the larger of them and the disk caches)
#
# Heap by holder: with MEMORY_HEAPTRACK=1 (and heaptrack installed) one more
# client run goes under heaptrack; heaptrack_print's peak stacks are summed
# per holder (bench/heap_holders.py): the innermost frame of this project's
# code names the holder, stacks with no such frame count under the Qt library
# they end in. The heaptrack file is kept (its path is printed) for
# heaptrack_gui or heaptrack_print -p.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
scale=1
if [ "${1:-}" = --scale ]; then
  scale="${2:?--scale takes a number}"
  shift 2
fi
build="${1:-${LUMERA_BUILD_DIR:-$root/build}}"
runs="${MEMORY_RUNS:-5}"
ninja -C "$build" memory_probe lumera-demo >/dev/null
. "$root/bench/demo-school.sh"
bench_demo_school "$build" memory.sh --scale "$scale"

field() { sed -n "s/.*\"$2\":\([0-9-]*\).*/\1/p" <<<"$1"; }
# min and median of the numbers on stdin
stats() { sort -n | awk '{v[NR]=$1} END {m = (NR % 2) ? v[(NR+1)/2] : int((v[NR/2]+v[NR/2+1])/2); printf "%8d %8d", v[1], m}'; }

: >"$work/bare" ; : >"$work/load" ; : >"$work/first" ; : >"$work/all" ; : >"$work/end" ; : >"$work/data" ; : >"$work/goal"
printf '%-4s %9s %9s %9s %9s %9s %9s %9s  %s\n' run bare loaded first all resident data goal 'KiB'
for run in $(seq "$runs"); do
  bare="$("$build/bench/memory_probe" bare)"
  client="$("$build/bench/memory_probe" client "$url")"
  bare_kib="$(field "$bare" vmhwmKiB)"
  data_kib=$(( $(field "$client" receivedBytes) / 1024 ))
  cache_kib=$(( $(field "$client" cacheBytes) / 1024 ))
  data_max=$(( data_kib > cache_kib ? data_kib : cache_kib ))
  all_kib="$(field "$client" vmhwmKiB)"
  goal_kib=$(( 2 * bare_kib + data_max ))
  echo "$bare_kib" >>"$work/bare"
  field "$client" afterLoadKiB >>"$work/load"
  field "$client" afterFirstSectionKiB >>"$work/first"
  echo "$all_kib" >>"$work/all"
  field "$client" vmrssKiB >>"$work/end"
  echo "$data_max" >>"$work/data"
  echo "$goal_kib" >>"$work/goal"
  printf '%-4s %9d %9d %9d %9d %9d %9d %9d  %s (%s sections, %s answers)\n' "$run" "$bare_kib" \
    "$(field "$client" afterLoadKiB)" "$(field "$client" afterFirstSectionKiB)" "$all_kib" \
    "$(field "$client" vmrssKiB)" "$data_max" "$goal_kib" \
    "$([ "$all_kib" -le "$goal_kib" ] && echo met || echo missed)" \
    "$(field "$client" sections)" "$(field "$client" replies)"
done

echo
printf '%-36s %8s %8s  (KiB)\n' stage min median
printf '%-36s %s\n' 'bare window' "$(stats <"$work/bare")"
printf '%-36s %s\n' 'signed in, data loaded, no window' "$(stats <"$work/load")"
printf '%-36s %s\n' 'window on its first section' "$(stats <"$work/first")"
printf '%-36s %s\n' 'after all sections (peak)' "$(stats <"$work/all")"
printf '%-36s %s\n' 'resident after the visit' "$(stats <"$work/end")"
printf '%-36s %s\n' 'data received' "$(stats <"$work/data")"
printf '%-36s %s\n' 'goal 2 x bare + data' "$(stats <"$work/goal")"
all_med="$(stats <"$work/all" | awk '{print $2}')"
goal_med="$(stats <"$work/goal" | awk '{print $2}')"
echo "goal (medians): $([ "$all_med" -le "$goal_med" ] && echo met || echo missed)"

if [ "${MEMORY_HEAPTRACK:-0}" != 0 ]; then
  if ! command -v heaptrack >/dev/null || ! command -v heaptrack_print >/dev/null; then
    echo "MEMORY_HEAPTRACK: heaptrack is not installed (Debian: apt-get install heaptrack)" >&2
    exit 0
  fi
  out="${MEMORY_HEAPTRACK_OUT:-$root/build/memory-heaptrack}"
  rm -f "$out".gz "$out".zst
  heaptrack -o "$out" "$build/bench/memory_probe" client "$url" >"$work/ht.log" 2>&1 || {
    cat "$work/ht.log" >&2; exit 1; }
  file="$(ls "$out".* | head -n1)"
  heaptrack_print -f "$file" --print-peaks 0 --print-allocators 0 --print-temporary 0 \
    --flamegraph-cost-type peak -F "$work/peak.stacks" >"$work/ht.summary" 2>/dev/null
  echo
  grep -E '^(peak heap memory consumption|peak RSS|total memory leaked)' "$work/ht.summary" || true
  python3 "$root/bench/heap_holders.py" "$root/src" <"$work/peak.stacks"
  echo "heaptrack file: $file"
fi
