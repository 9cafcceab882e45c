#!/usr/bin/env bash
# Two or more builds of one benchmark program taking turns, round after round,
# each run with the machine's load average beside it: the way to compare a
# change with the tree before it on a shared machine.
#
# Usage: bench/interleave.sh [-r rounds] [-f first] [-s stress cpus] -o <out dir> \
#            <label>=<build dir> <label>=<build dir>... -- <program> [benchmark options...]
#   <program> is a program in <build dir>/bench (bench_inbox, bench_shell...);
#   the options go to every run (--benchmark_filter=..., --benchmark_repetitions=...).
#   Round r runs the builds in turn, the order shifted by one each round (so
#   no build always runs first); each run's results go to
#   <out dir>/<round>-<label>.json (all repetitions) and a line
#   "<round> <label> <stress cpus> <load averages before> | <after>" to
#   <out dir>/loads.
#   -r: rounds (5); -f: the first round's number (1; to go on with a
#   series in several calls, e.g. one round of each of several programs at a
#   time); -s: `stress-ng --cpu <n>` runs through each run (started
#   before it, ended after it), 0 for none.
# bench/interleave_summary.py <out dir> prints, per benchmark and build, the
# median and the range of the rounds' medians of the time and every counter.
set -euo pipefail
rounds=5
first=1
stress=0
out=
while getopts r:f:s:o: opt; do
  case "$opt" in
    r) rounds="$OPTARG" ;;
    f) first="$OPTARG" ;;
    s) stress="$OPTARG" ;;
    o) out="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ -n "$out" ] || { echo "interleave.sh: -o <out dir> is required" >&2; exit 2; }
labels=()
dirs=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  labels+=("${1%%=*}")
  dirs+=("${1#*=}")
  shift
done
[ "${1:-}" = -- ] || { echo "interleave.sh: -- <program> is missing" >&2; exit 2; }
shift
program="${1:?interleave.sh: no program}"
shift
n=${#labels[@]}
[ "$n" -gt 0 ] || { echo "interleave.sh: no builds" >&2; exit 2; }
for d in "${dirs[@]}"; do
  [ -x "$d/bench/$program" ] || { echo "interleave.sh: no $d/bench/$program" >&2; exit 2; }
done
mkdir -p "$out"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" LC_ALL="${LC_ALL:-C.UTF-8}"

stress_pid=
stop_stress() {
  if [ -n "$stress_pid" ]; then
    kill "$stress_pid" 2>/dev/null || true
    wait "$stress_pid" 2>/dev/null || true
    stress_pid=
  fi
}
trap stop_stress EXIT

for round in $(seq "$first" $((first + rounds - 1))); do
  for k in $(seq 0 $((n - 1))); do
    i=$(( (k + round - 1) % n ))
    label="${labels[$i]}"
    if [ "$stress" != 0 ]; then
      stress-ng --cpu "$stress" --timeout 3600 >/dev/null 2>&1 &
      stress_pid=$!
      sleep 2 # its workers running before the benchmark starts
    fi
    before="$(cut -d' ' -f1-3 /proc/loadavg)"
    "${dirs[$i]}/bench/$program" "$@" --benchmark_out="$out/$round-$label.json" \
      --benchmark_out_format=json >"$out/$round-$label.log" 2>&1 ||
      echo "interleave.sh: round $round $label failed (see $out/$round-$label.log)" >&2
    after="$(cut -d' ' -f1-3 /proc/loadavg)"
    stop_stress
    echo "$round $label $stress $before | $after" >>"$out/loads"
    echo "round $round $label: load $before | $after"
  done
done
