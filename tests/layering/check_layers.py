#!/usr/bin/env python3
"""Fails when a source folder includes a folder above it, or when a file of
the widget-free core library includes a Widgets header or a widget file.

Order, lowest first: base < records < api < platform < shell < nav < ui <
sections (every other folder) < window < root. Sections may include one
another's headers.

usage: check_layers.py SRC_DIR CORE_SOURCES_FILE UI_SOURCES_FILE QT_WIDGETS_INCLUDE_DIR
"""
import os
import re
import sys

FIXED = ["base", "records", "api", "platform", "shell", "nav", "ui"]
TOP = ["window", "root"]
SECTION_RANK = len(FIXED)


def rank(folder):
    if folder in FIXED:
        return FIXED.index(folder)
    if folder in TOP:
        return SECTION_RANK + 1 + TOP.index(folder)
    return SECTION_RANK


# The media engine layer knows nothing of the service client: what it needs
# from above (the look at a failed stream) is handed to it.
ENGINE_FILES = re.compile(r"^platform/(MediaEngine|MediaPlayer|MpvLibrary)\.(h|cpp)$")
ENGINE_FORBIDDEN = ("api", "shell")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def main():
    src, core_list, ui_list, widgets_dir = sys.argv[1:5]
    src = os.path.realpath(src)
    core = {os.path.realpath(p) for p in open(core_list).read().split(";") if p}
    ui = {os.path.realpath(p) for p in open(ui_list).read().split(";") if p}
    widgets = set(os.listdir(widgets_dir)) if os.path.isdir(widgets_dir) else set()
    widget_headers = {os.path.relpath(p, src) for p in ui if p.endswith(".h") and p.startswith(src + os.sep)}
    core_headers = {os.path.relpath(p, src) for p in core if p.endswith(".h") and p.startswith(src + os.sep)}
    faults = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.realpath(os.path.join(root, name))
            rel = os.path.relpath(path, src)
            folder = rel.split(os.sep)[0]
            if folder == rel:
                continue  # generated or top-level files
            text = open(path, encoding="utf-8").read()
            in_core = path in core
            for m in INCLUDE.finditer(text):
                kind, target = m.group(1), m.group(2)
                line = text.count("\n", 0, m.start()) + 1
                where = f"{rel}:{line}"
                if kind == '"' and "/" in target:
                    target_folder = target.split("/")[0]
                    if not os.path.isdir(os.path.join(src, target_folder)):
                        continue
                    if ENGINE_FILES.match(rel.replace(os.sep, "/")) and target_folder in ENGINE_FORBIDDEN:
                        faults.append(f"{where}: the media engine includes {target} from the service side")
                    if rank(target_folder) > rank(folder):
                        faults.append(f"{where}: {folder} includes {target} from the higher folder {target_folder}")
                    if in_core and target in widget_headers and target not in core_headers:
                        faults.append(f"{where}: a core file includes the widget file {target}")
                elif kind == "<" and in_core:
                    base = target.split("/")[-1]
                    if target.startswith("QtWidgets/") or (base in widgets and not target.startswith(("QtCore/", "QtGui/"))):
                        faults.append(f"{where}: a core file includes the Widgets header <{target}>")
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} layering fault(s)")
        return 1
    print("layers: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
