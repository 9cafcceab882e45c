#!/usr/bin/env python3
"""Where a process's resident pages are, from copies of /proc/<pid>/smaps
(bench/audio_memory_probe's `first` scenario writes them), side by side:

  smaps_parts.py bare.smaps open.smaps gone.smaps

Parts: the main heap ([heap]), the allocator's other arenas (anonymous
mappings of 64 MiB reserved), thread stacks (anonymous mappings just over a
power of two of MiB, with a guard page before them), other anonymous
mappings, and the files, each library by name (resident and of that its
private dirty pages: what relocations and written data cost)."""
import collections
import os
import sys


def parts(path):
    out = collections.Counter()
    dirty = collections.Counter()
    maps = []
    cur = None
    with open(path) as f:
        for line in f:
            head = line.split()
            if not head:
                continue
            if '-' in head[0] and not head[0].endswith(':'):
                lo, hi = (int(x, 16) for x in head[0].split('-'))
                name = head[5] if len(head) > 5 else ''
                cur = {'size': (hi - lo) // 1024, 'name': name, 'perm': head[1], 'rss': 0, 'dirty': 0}
                maps.append(cur)
            elif head[0] == 'Rss:':
                cur['rss'] = int(head[1])
            elif head[0] == 'Private_Dirty:':
                cur['dirty'] = int(head[1])
    for i, m in enumerate(maps):
        name = m['name']
        if name == '[heap]':
            key = 'anon: main heap'
        elif name.startswith('['):
            key = 'anon: ' + name
        elif name == '':
            prev = maps[i - 1] if i else None
            guard = prev is not None and prev['name'] == '' and prev['perm'].startswith('---') and prev['size'] <= 64
            if guard and m['size'] in (8192, 8188, 2048, 2044, 1024, 1020, 256, 252) or (guard and m['size'] % 1024 in (0, 1020)):
                key = 'anon: thread stacks'
            elif m['size'] in (65536, 132 * 1024) or (m['perm'].startswith('rw') and m['size'] >= 32768):
                key = 'anon: malloc arenas'
            else:
                key = 'anon: other'
        else:
            key = 'file: ' + os.path.basename(name)
        out[key] += m['rss']
        dirty[key] += m['dirty']
    return out, dirty


stages = [parts(p) for p in sys.argv[1:]]
keys = set()
for rss, _ in stages:
    keys |= set(rss)
names = [os.path.basename(p).split('.')[0] for p in sys.argv[1:]]
print('%-42s' % 'KiB resident (private dirty)' + ''.join('%18s' % n for n in names))
rows = sorted(keys, key=lambda k: -max(abs(s[0][k] - stages[0][0][k]) for s in stages))
for k in rows:
    if all(abs(s[0][k] - stages[0][0][k]) < 64 for s in stages) and not k.startswith('anon'):
        continue
    print('%-42s' % k[:42] + ''.join('%11d (%5d)' % (rss[k], d[k]) for rss, d in stages))
tot = ['%18d' % sum(rss.values()) for rss, _ in stages]
print('%-42s' % 'total' + ''.join(tot))
files = ['%18d' % sum(v for k, v in rss.items() if k.startswith('file')) for rss, _ in stages]
print('%-42s' % 'of it files' + ''.join(files))
