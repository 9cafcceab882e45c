#!/usr/bin/env bash
# Lesson openings torn down every way a player goes, many times over, with
# core dumps on: several lesson_teardown_probe processes side by side against
# one demo school (offscreen), optionally beside stress-ng on every core.
# Each probe opens lessons in the student window and tears each down while its
# video loads or plays: back, the next lesson at once, another section, the
# window deleted, sign-out; its last opening ends with the program (quit).
#
# Usage: bench/lesson-teardown.sh <out dir> [processes] [openings each] [stress cpus] [probe options...]
#   processes: probes side by side (4); openings each: 100; stress cpus: 0 for
#   none, else `stress-ng --cpu <n>` runs for as long as the probes do (at most
#   20 minutes); probe options go to every probe.
# Prints each probe's end, the openings by teardown and by what the video did
# at that moment (playing, loading, ended, failed, none for a lesson without
# one), for every probe that died its signal and the crashing thread's stack
# (gdb on its core, kept in <out dir>/<n>/), and for every probe silent for
# 60 s (a hang) the stacks of all its threads, taken before it is killed
# (<out dir>/<n>/hang-stacks.txt). Exits non-zero when any probe did not end well.
# LUMERA_TEARDOWN_QUITS=<n> then runs <n> more probes (as many side by side
# as [processes]), each quitting while one to four sign-ins are in flight
# (over https with LUMERA_TEARDOWN_TLS=1: in their TLS handshakes), and
# prints how many ended well, died of a signal (with the crashing thread's
# stack) or hung (killed after 60 s).
# LUMERA_TEARDOWN_TLS=1 puts nginx (TLS, HTTP/2) in front of the school, with
# a certificate authority made for the run and trusted by the probes alone,
# as a real school is served.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:?usage: bench/lesson-teardown.sh <out dir> [processes] [openings each] [stress cpus] [probe options...]}"
processes="${2:-4}"
openings="${3:-100}"
stress="${4:-0}"
shift $(( $# < 4 ? $# : 4 ))
build="${LUMERA_BUILD_DIR:-$root/build}"
ninja -C "$build" lesson_teardown_probe lumera-demo >/dev/null
mkdir -p "$out"
out="$(cd "$out" && pwd)"
. "$root/bench/demo-school.sh"
bench_demo_school "$build" lesson-teardown.sh

probe_args=()
if [ "${LUMERA_TEARDOWN_TLS:-0}" = 1 ]; then
  tls="$work/tls"
  mkdir -p "$tls/tmp"
  (cd "$tls" &&
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem \
      -days 2 -subj "/CN=Lumera Teardown CA" &&
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout site.key -out site.csr \
      -subj /CN=127.0.0.1 &&
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >ext.cnf &&
    openssl x509 -req -in site.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile ext.cnf \
      -out site.pem) >"$tls/openssl.log" 2>&1 || { echo "lesson-teardown.sh: openssl failed" >&2; cat "$tls/openssl.log" >&2; exit 1; }
  port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  user_line=""
  [ "$(id -u)" != 0 ] || user_line="user root;"
  cat >"$tls/nginx.conf" <<CONF
$user_line
worker_processes 2;
pid $tls/nginx.pid;
error_log $tls/error.log notice;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $tls/tmp/body;
  proxy_temp_path $tls/tmp/proxy;
  fastcgi_temp_path $tls/tmp/fastcgi;
  uwsgi_temp_path $tls/tmp/uwsgi;
  scgi_temp_path $tls/tmp/scgi;
  proxy_http_version 1.1;
  proxy_set_header Connection "";
  server {
    listen 127.0.0.1:$port ssl http2;
    ssl_certificate $tls/site.pem;
    ssl_certificate_key $tls/site.key;
    location /api/messages/events { proxy_pass $url; proxy_read_timeout 1h; proxy_buffering off; }
    location / { proxy_pass $url; }
  }
}
CONF
  /usr/sbin/nginx -p "$tls" -c "$tls/nginx.conf" -e "$tls/error.log" -g 'daemon off;' &
  nginx_pid=$!
  trap 'kill "$demo_pid" "$nginx_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
  for _ in $(seq 100); do [ -e "$tls/nginx.pid" ] && break; sleep 0.1; done
  [ -e "$tls/nginx.pid" ] || { echo "lesson-teardown.sh: nginx did not start" >&2; cat "$tls/error.log" >&2; exit 1; }
  echo "nginx (TLS, HTTP/2) in front of the school: https://127.0.0.1:$port"
  url="https://127.0.0.1:$port"
  probe_args=("--ca=$tls/ca.pem")
fi

ulimit -c unlimited
pattern="$(cat /proc/sys/kernel/core_pattern)"
case "$pattern" in
  \|*) echo "lesson-teardown.sh: cores go to a program ($pattern), not to $out" >&2 ;;
esac

stress_pid=
if [ "$stress" != 0 ]; then
  stress-ng --cpu "$stress" --timeout 3600 >"$work/stress.log" 2>&1 &
  stress_pid=$!
  echo "stress-ng --cpu $stress: pid $stress_pid"
fi
trap 'kill "$demo_pid" ${stress_pid:+"$stress_pid"} ${nginx_pid:+"$nginx_pid"} 2>/dev/null || true; rm -rf "$work"' EXIT

pids=()
for n in $(seq "$processes"); do
  mkdir -p "$out/$n"
  rm -f "$out/$n"/core*
  (cd "$out/$n" && exec "$build/bench/lesson_teardown_probe" "$url" "$openings" "${probe_args[@]}" "$@" \
     >"$out/$n/openings.txt" 2>"$out/$n/probe.log") &
  pids+=($!)
done

# A probe that prints nothing for 60 s hangs: its threads' stacks are taken,
# then it is killed.
watch_probe() {
  local n="$1" pid="$2"
  while kill -0 "$pid" 2>/dev/null; do
    sleep 5
    local last now
    last="$(stat -c %Y "$out/$n/openings.txt" 2>/dev/null)"
    now="$(date +%s)"
    if [ -n "$last" ] && [ $((now - last)) -ge 60 ] && kill -0 "$pid" 2>/dev/null; then
      gdb -q -batch -p "$pid" -ex 'thread apply all bt 40' >"$out/$n/hang-stacks.txt" 2>&1 || true
      touch "$out/$n/hung"
      kill -9 "$pid" 2>/dev/null || true
      return
    fi
  done
}
watchers=()
for i in "${!pids[@]}"; do
  rm -f "$out/$((i + 1))/hung" "$out/$((i + 1))/hang-stacks.txt"
  watch_probe "$((i + 1))" "${pids[$i]}" &
  watchers+=($!)
done
bad=0
for i in "${!pids[@]}"; do
  n=$((i + 1))
  code=0
  wait "${pids[$i]}" || code=$?
  done_here="$(grep -c '^[0-9]* ' "$out/$n/openings.txt" || true)"
  if [ "$code" = 0 ]; then
    echo "probe $n: ended well after $done_here openings"
    continue
  fi
  bad=1
  if [ -e "$out/$n/hung" ]; then
    echo "probe $n: hung (silent 60 s) after $done_here openings; its stacks: $out/$n/hang-stacks.txt"
    grep -B2 -A12 'Thread 1 ' "$out/$n/hang-stacks.txt" | grep '^#' | head -n 15 | sed 's/^/    /'
  elif [ "$code" -gt 128 ]; then
    echo "probe $n: died of signal $((code - 128)) after $done_here openings ($(tail -n1 "$out/$n/openings.txt"))"
  else
    echo "probe $n: failed ($code) after $done_here openings: $(grep lesson_teardown_probe: "$out/$n/probe.log" | tail -n1)"
  fi
  for core in "$out/$n"/core*; do
    [ -e "$core" ] || continue
    gdb -q -batch -ex 'thread apply all bt 40' "$build/bench/lesson_teardown_probe" "$core" \
      >"$out/$n/stacks.txt" 2>/dev/null || true
    echo "  crashing thread (all threads in $out/$n/stacks.txt):"
    gdb -q -batch -ex 'bt 25' "$build/bench/lesson_teardown_probe" "$core" 2>/dev/null | grep '^#' | sed 's/^/    /'
  done
done
for w in "${watchers[@]}"; do wait "$w" 2>/dev/null || true; done

quits="${LUMERA_TEARDOWN_QUITS:-0}"
if [ "$quits" != 0 ]; then
  q="$out/quits"
  mkdir -p "$q"
  rm -f "$q"/core* "$q"/codes.txt "$q"/quits.txt
  run_quit() {
    local i="$1" code=0
    (cd "$q" && exec timeout -s KILL 60 "$build/bench/lesson_teardown_probe" "$url" 0 --quit-during-call \
       --seed="$i" "${probe_args[@]}" >>"$q/quits.txt" 2>"$q/$i.log") || code=$?
    echo "$i $code" >>"$q/codes.txt"
    [ "$code" != 0 ] || rm -f "$q/$i.log"
  }
  batch=()
  for i in $(seq "$quits"); do
    run_quit "$i" &
    batch+=($!)
    if (( ${#batch[@]} == processes )) || (( i == quits )); then
      for p in "${batch[@]}"; do wait "$p" || true; done
      batch=()
    fi
  done
  awk '{ if ($2 == 0) ok++; else if ($2 == 137) hung++; else if ($2 > 128) died++; else failed++ }
       END { printf "%d quits during sign-ins: %d ended well, %d died of a signal, %d hung, %d failed\n",
             NR, ok, died, hung, failed }' "$q/codes.txt"
  if awk '$2 != 0 { bad = 1 } END { exit !bad }' "$q/codes.txt"; then
    bad=1
    for core in "$q"/core*; do
      [ -e "$core" ] || continue
      echo "  a quit's crashing thread ($core):"
      gdb -q -batch -ex 'bt 25' "$build/bench/lesson_teardown_probe" "$core" 2>/dev/null | grep '^#' | sed 's/^/    /'
      break
    done
  fi
fi
[ -z "$stress_pid" ] || { kill "$stress_pid" 2>/dev/null || true; wait "$stress_pid" 2>/dev/null || true; }
stress_pid=
cat "$out"/*/openings.txt | awk '
  /^[0-9]+ / { total++; by[$2 " " $4]++; kinds[$2] = 1 }
  END {
    printf "%d openings torn down:", total
    for (k in kinds) {
      printf " %s", k
      sep = " ("
      for (s in by) { split(s, p, " "); if (p[1] == k) { printf "%s%s %d", sep, p[2], by[s]; sep = ", " } }
      printf ")"
    }
    printf "\n"
  }'
exit "$bad"
