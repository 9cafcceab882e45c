#!/usr/bin/env python3
"""The program's own work never runs on Qt's global thread pool: a task that
Qt Gui starts there from the GUI thread runs on the GUI thread at once
(base/GuiThreadFills), so a task of ours there would run inside its own
start() and could wait for the thread it stands on. Every QtConcurrent call
names the program's pool, and nothing outside base/GuiThreadFills.cpp names
the global one."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
concurrent = re.compile(r'QtConcurrent::\w+\s*\(\s*(?!(Lumera::)?workerPool\(\))')
faults = []
for path in sorted(root.rglob('*')):
    if path.suffix not in ('.h', '.cpp') or path.name == 'GuiThreadFills.cpp':
        continue
    for number, line in enumerate(path.read_text(errors='replace').splitlines(), 1):
        code = line.split('//')[0]
        if 'QThreadPool::globalInstance' in code or concurrent.search(code):
            faults.append(f'{path.relative_to(root)}:{number}: {line.strip()}')
for fault in faults:
    print(f'on Qt\'s global pool: {fault}')
sys.exit(1 if faults else 0)
