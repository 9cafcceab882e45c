#!/usr/bin/env python3
"""Sums heaptrack's peak stacks per holder, for bench/memory.sh.

stdin: heaptrack_print -F output with --flamegraph-cost-type peak (one stack
per line, frames joined by ';', then the bytes). argv[1]: the src folder,
read for this project's namespaces and class names. The holder of a stack is
its innermost frame in this project's code (Class or namespace::function);
a stack without one counts under the innermost Qt class it passes through.
Prints the peak by source folder and the largest holders."""
import collections
import os
import re
import sys

src = sys.argv[1]
# namespace or class name -> the source folder declaring it most often
seen = collections.defaultdict(collections.Counter)
decl = re.compile(r'^\s*(?:namespace|class|struct)\s+(?:Q_DECL_\w+\s+)?([A-Za-z_]\w*)\b(?!\s*;)')
for folder, _, files in os.walk(src):
    for f in files:
        if not f.endswith(('.h', '.cpp')):
            continue
        with open(os.path.join(folder, f), encoding='utf-8', errors='replace') as fh:
            for line in fh:
                m = decl.match(line)
                if m and m.group(1) not in ('std', 'Qt'):
                    seen[m.group(1)][os.path.relpath(folder, os.path.dirname(src))] += 1
names = {name: folders.most_common(1)[0][0] for name, folders in seen.items()}


def strip(frame):
    frame = frame.split('::{lambda', 1)[0]
    depth, out = 0, []
    for ch in frame:  # drop template arguments and the parameter list
        if ch in '<(':
            depth += 1
        elif ch in '>)':
            depth -= 1
        elif depth == 0:
            out.append(ch)
    return ''.join(out).strip()


def holder(frame):
    name = strip(frame)
    parts = [p for p in name.split('::') if p]
    if not parts or parts[0] not in names:
        return None
    # Class::method -> Class; namespace::function -> namespace::function;
    # the folder is the one of the outermost name
    if len(parts) >= 2 and parts[-2] in names and parts[-2] != parts[0]:
        return '::'.join(parts[:-1]), names[parts[0]]
    return '::'.join(parts), names[parts[0]]


container = re.compile(r'^Q(ArrayData|TypedArrayData|ListData|List|String|ByteArray|Hash|Map|Set|Vector|'
                       r'Variant|Arraydata|ArrayDataPointer|GenericArrayOps|PodArrayOps|MovableArrayOps|'
                       r'CommonArrayOps|Pointer|SharedData|ExplicitlySharedData)\b')

by_holder = collections.Counter()
by_folder = collections.Counter()
total = 0
for line in sys.stdin:
    line = line.rstrip('\n')
    stack, _, cost = line.rpartition(' ')
    if not cost.isdigit():
        continue
    bytes_ = int(cost)
    if bytes_ <= 0:
        continue
    total += bytes_
    frames = stack.split(';')
    # innermost first: the flamegraph lists the outermost frame first
    inner = list(reversed(frames))
    found = None
    for fr in inner:
        found = holder(fr)
        if found:
            break
    if found:
        by_holder[found[0]] += bytes_
        by_folder[found[1]] += bytes_
        continue
    qt = None
    for fr in inner:
        name = strip(fr)
        if name.startswith('Q') and not container.match(name):
            qt = name.split('::')[0]
            break
    widgets = any(re.match(r'Q(Widget|Application|StyleSheetStyle|Style|Layout|AbstractScrollArea|Label|'
                           r'LineEdit|AbstractButton|PushButton|ToolButton|ScrollArea|Frame)\b', strip(fr))
                  for fr in frames)
    folder = '(no project frame: Qt Widgets)' if widgets else '(no project frame: other)'
    by_folder[folder] += bytes_
    by_holder[f'{folder} {qt or "?"}'] += bytes_

mib = lambda b: b / 1048576
print(f'\nheap at its peak by holder: {mib(total):.1f} MiB in all')
print(f'{"MiB":>7}  source folder of the innermost project frame')
for k, v in by_folder.most_common():
    if v >= 0.05 * 1048576:
        print(f'{mib(v):7.2f}  {k}')
print(f'\n{"MiB":>7}  holder (largest {min(30, len(by_holder))})')
for k, v in by_holder.most_common(30):
    print(f'{mib(v):7.2f}  {k}')
