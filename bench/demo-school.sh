# Sourced by the memory runners (memory.sh, lesson-memory.sh):
#   bench_demo_school <build dir> <runner name> [demo school options]
# Runs offscreen in C.UTF-8 with a private runtime folder, inside a work
# folder ($work) that goes at exit with the demo school it starts on a free
# port of 127.0.0.1; sets $url to the school's address.
bench_demo_school() {
  local build="$1" name="$2"
  shift 2
  export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
  work="$(mktemp -d)"
  # Qt wants a private runtime folder; without one it warns on every run.
  mkdir -m 700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime"
  "$build/demo/lumera-demo" --port 0 "$@" >"$work/demo.log" 2>/dev/null &
  demo_pid=$!
  trap 'kill "$demo_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
  for _ in $(seq 600); do grep -q '^LISTENING ' "$work/demo.log" && break; sleep 0.1; done
  url="$(sed -n 's/^LISTENING //p' "$work/demo.log" | head -n1)"
  [ -n "$url" ] || { echo "$name: the demo school did not start" >&2; exit 1; }
}
