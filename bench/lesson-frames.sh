#!/usr/bin/env bash
# Films lesson openings under Xvfb: the student window at the top left of a
# private X screen, each opening grabbed from the press for 2 s, a frame every
# 40 ms (LUMERA_FRAME_INTERVAL, in ms), kept as PNGs with the milliseconds
# since the press in their names, and one contact sheet per opening to look at.
#
# Usage: bench/lesson-frames.sh <out dir> [display] [starts] [openings per start] [WxH] [build dir]
#   display: an unused X display number (:57 by default); starts: new
#   student windows (4), each opening its lessons in turn, the first a video
#   lesson (5 each); WxH: the window (1280x800).
# The sheets are <out dir>/sheet-<start>-<opening>.png; the frames
# <out dir>/<start>-<opening>/<ms>.png.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:?usage: bench/lesson-frames.sh <out dir> [display] [starts] [openings] [WxH] [build dir]}"
display="${2:-:57}"
starts="${3:-4}"
openings="${4:-5}"
size="${5:-1280x800}"
build="${6:-${LUMERA_BUILD_DIR:-$root/build}}"
interval="${LUMERA_FRAME_INTERVAL:-40}"
ninja -C "$build" lesson_frames_probe screen_film lumera-demo >/dev/null
mkdir -p "$out"
out="$(cd "$out" && pwd)"
. "$root/bench/demo-school.sh"
bench_demo_school "$build" lesson-frames.sh

Xvfb "$display" -screen 0 1440x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" "$demo_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

for s in $(seq "$starts"); do
  go="$work/go"
  coproc PROBE { DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/bench/lesson_frames_probe" "$url" "$openings" \
    "$size" "$go" 2>>"$work/probe.log"; }
  exec {from_probe}<&"${PROBE[0]}"
  probe_pid=$PROBE_PID
  while read -r word n id <&"$from_probe"; do
    [ "$word" = ready ] || break
    name="$s-$n"
    # The film starts the opening (it makes the go file) once it can grab.
    frames="$(DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/bench/screen_film" "$go" 2000 "$interval" "$size" \
      "$out/$name" 2>>"$work/film.log")"
    montage -label '%t' "$out/$name"/*.png -tile 6x -geometry 480x+4+4 "$out/sheet-$name.png" 2>/dev/null || true
    echo "start $s opening $n ($id): $frames frames"
  done
  exec {from_probe}<&-
  wait "$probe_pid" 2>/dev/null || { echo "lesson-frames.sh: the probe failed" >&2; cat "$work/probe.log" >&2; exit 1; }
done
