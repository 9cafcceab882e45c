#!/usr/bin/env python3
"""Where a process's main thread waited, from a system-wide recording of the
scheduler's switches and wake-ups with call stacks, for example of one cold
start beside stress-ng:

  perf record -a -e sched:sched_switch,sched:sched_wakeup \\
      --call-graph dwarf,32768 -o start.data \\
      build/bench/bench_shell --cold-start=app:1
  perf script -i start.data > start.txt
  bench/offcpu.py start.txt [comm] [lines]

comm is the main thread's name (bench_shell by default; the main thread is
the lowest thread id of that name). Prints the time it was preempted (ready,
waiting for a core), the time it was blocked (waiting for a lock, a thread,
a page or a file) with who woke it, and the blocked time summed by the
main thread's stack at the moment it went to sleep, largest first."""
import collections
import re
import sys

HEADER = re.compile(r'^(.*?)\s+(\d+)\s+\[\d+\]\s+([\d.]+):\s+(sched:\S+):\s+(.*)$')
SWITCH = re.compile(r'prev_pid=(\d+) prev_prio=\d+ prev_state=(\S+) ==> next_comm=(.*) next_pid=(\d+)')


def read(path):
    events = []
    current = None
    with open(path, errors='replace') as f:
        for line in f:
            if not line.startswith('\t'):
                m = HEADER.match(line.rstrip('\n'))
                current = None
                if m:
                    current = {'comm': m.group(1).strip(), 'tid': int(m.group(2)), 't': float(m.group(3)),
                               'event': m.group(4), 'args': m.group(5), 'stack': []}
                    events.append(current)
            elif current is not None:
                parts = line.strip().split(' ', 1)
                if len(parts) == 2:
                    current['stack'].append(parts[1])
    return events


def frames(stack):
    names = [re.sub(r'\+0x[0-9a-f]+', '', f.split(' (')[0]) for f in stack if 'kernel' not in f]
    return [n for n in names if n != '[unknown]']


def main():
    path = sys.argv[1]
    comm = sys.argv[2] if len(sys.argv) > 2 else 'bench_shell'
    lines = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    events = read(path)
    tids = [e['tid'] for e in events if e['comm'] == comm]
    if not tids:
        sys.exit(f'no thread named {comm} in {path}')
    main_tid = min(tids)
    kinds = collections.Counter()
    by_stack = collections.Counter()
    counts = collections.Counter()
    wakers = collections.Counter()
    out = None
    waker = None
    for e in events:
        if e['event'] == 'sched:sched_switch':
            m = SWITCH.search(e['args'])
            if not m:
                continue
            prev, state, nxt = int(m.group(1)), m.group(2), int(m.group(4))
            if prev == main_tid:
                out, waker = (e, state), None
            if nxt == main_tid and out is not None:
                ms = (e['t'] - out[0]['t']) * 1000
                if out[1].startswith('R'):
                    kinds['preempted'] += ms
                else:
                    kinds['blocked'] += ms
                    key = ' < '.join(frames(out[0]['stack'])[:8])
                    by_stack[key] += ms
                    counts[key] += 1
                    wakers[waker or '?'] += ms
                out = None
        elif e['event'] == 'sched:sched_wakeup' and out is not None and waker is None:
            m = re.search(r'pid=(\d+)', e['args'])
            if m and int(m.group(1)) == main_tid:
                waker = e['comm']
    print(f'main thread {main_tid}: preempted {kinds["preempted"]:.1f} ms, blocked {kinds["blocked"]:.1f} ms')
    print('woken by: ' + ', '.join(f'{k} {v:.1f} ms' for k, v in wakers.most_common(6)))
    for key, ms in by_stack.most_common(lines):
        print(f'{ms:8.2f} ms {counts[key]:4d}x  {key[:330]}')


if __name__ == '__main__':
    main()
