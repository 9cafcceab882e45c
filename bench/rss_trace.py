#!/usr/bin/env python3
"""Resident memory of one command over time, beside what it writes to stderr.

    bench/rss_trace.py OUT -- <command> [args...]

Reads /proc/<pid>/status every 2 ms while the command runs and writes OUT:
one line per sample ("<seconds> rss <KiB> hwm <KiB>") and the command's
stderr lines ("<seconds> ### <line>") in time order. With memory_probe and
LUMERA_MEMORY_VERBOSE=1 each answer is printed as it lands, so a short rise
of the resident size (a peak that VmHWM keeps) can be put beside the answer
and the section that made it. The command's stdout is passed through.
"""
import subprocess
import sys
import threading
import time

if len(sys.argv) < 4 or sys.argv[2] != '--':
    sys.exit(__doc__)
out_path, command = sys.argv[1], sys.argv[3:]
t0 = time.monotonic()
proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
lines = []


def read_stderr():
    for line in proc.stderr:
        lines.append((time.monotonic() - t0, line.rstrip()))


reader = threading.Thread(target=read_stderr)
reader.start()
samples = []
status = f'/proc/{proc.pid}/status'
while proc.poll() is None:
    try:
        with open(status) as f:
            text = f.read()
    except OSError:
        break
    rss = hwm = 0
    for line in text.splitlines():
        if line.startswith('VmRSS:'):
            rss = int(line.split()[1])
        elif line.startswith('VmHWM:'):
            hwm = int(line.split()[1])
    if rss:
        samples.append((time.monotonic() - t0, rss, hwm))
    time.sleep(0.002)
sys.stdout.write(proc.stdout.read())
reader.join()
events = [(t, f'{t:8.3f} rss {rss} hwm {hwm}') for t, rss, hwm in samples]
events += [(t, f'{t:8.3f} ### {line}') for t, line in lines]
with open(out_path, 'w') as f:
    for _, text in sorted(events, key=lambda e: e[0]):
        f.write(text + '\n')
sys.exit(proc.returncode)
