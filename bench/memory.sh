#!/usr/bin/env bash
# Peak resident memory (VmHWM) of the staff window against the demo school,
# signed in as staff with every section visited (offscreen), beside a bare
# Qt window's in the same run. Goal: client <= 2 x bare + the data loaded.
# Usage: bench/memory.sh [build dir]   (builds memory_probe and lumera-demo first)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${LUMERA_BUILD_DIR:-$root/build}}"
ninja -C "$build" memory_probe lumera-demo >/dev/null
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

log="$(mktemp)"
"$build/demo/lumera-demo" --port 0 >"$log" 2>/dev/null &
demo_pid=$!
trap 'kill "$demo_pid" 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 100); do grep -q '^LISTENING ' "$log" && break; sleep 0.1; done
url="$(sed -n 's/^LISTENING //p' "$log" | head -n1)"
[ -n "$url" ] || { echo "memory.sh: the demo school did not start" >&2; exit 1; }

bare="$("$build/bench/memory_probe" bare)"
client="$("$build/bench/memory_probe" client "$url")"
echo "$bare"
echo "$client"

field() { sed -n "s/.*\"$2\":\([0-9-]*\).*/\1/p" <<<"$1"; }
bare_kib="$(field "$bare" vmhwmKiB)"
client_kib="$(field "$client" vmhwmKiB)"
data_kib=$(( $(field "$client" receivedBytes) / 1024 ))
cache_kib=$(( $(field "$client" cacheBytes) / 1024 ))
data_max=$(( data_kib > cache_kib ? data_kib : cache_kib ))
goal_kib=$(( 2 * bare_kib + data_max ))
printf 'bare window        %8d KiB\n' "$bare_kib"
printf 'staff window       %8d KiB  (%s sections, %s answers)\n' "$client_kib" "$(field "$client" sections)" "$(field "$client" replies)"
printf '  signed in, loaded %6d KiB; window on its first section %d KiB\n' "$(field "$client" afterLoadKiB)" "$(field "$client" afterFirstSectionKiB)"
printf 'data received      %8d KiB  (disk caches %d KiB)\n' "$data_kib" "$cache_kib"
printf 'goal 2 x bare + data %6d KiB: %s\n' "$goal_kib" "$([ "$client_kib" -le "$goal_kib" ] && echo met || echo missed)"
