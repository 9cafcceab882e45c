#!/usr/bin/env python3
"""Summary of bench/interleave.sh's rounds.

Usage: bench/interleave_summary.py <out dir> [--json]

Per benchmark and build: the median and the range (min-max) over the rounds
of each round's median (of its repetitions) of the time (ms) and of every
counter, with the number of rounds; then the load averages of each round.
With --json, the per-round medians as one JSON object instead
({benchmark: {label: {"time_ms": [...], counter: [...]}}}), to work out
ratios round by round.
"""
import json
import os
import re
import statistics
import sys

UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
SKIP = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads",
        "iterations", "real_time", "cpu_time", "time_unit", "family_index",
        "per_family_instance_index", "aggregate_name", "aggregate_unit", "error_occurred",
        "error_message"}


def rounds_of(out):
    """{benchmark: {label: {figure: [one median per round]}}}"""
    found = {}
    for file in sorted(os.listdir(out)):
        m = re.fullmatch(r"(\d+)-(.+)\.json", file)
        if not m:
            continue
        label = m.group(2)
        try:
            with open(os.path.join(out, file)) as f:
                data = json.load(f)
        except (OSError, ValueError):
            continue
        per = {}
        for b in data.get("benchmarks", []):
            if b.get("run_type") != "iteration" or b.get("error_occurred"):
                continue
            fig = per.setdefault(b["run_name"], {})
            fig.setdefault("time_ms", []).append(b["real_time"] * UNIT_MS[b.get("time_unit", "ns")])
            for key, value in b.items():
                if key not in SKIP and isinstance(value, (int, float)):
                    fig.setdefault(key, []).append(float(value))
        for name, figs in per.items():
            into = found.setdefault(name, {}).setdefault(label, {})
            for key, values in figs.items():
                into.setdefault(key, []).append(statistics.median(values))
    return found


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = sys.argv[1]
    if not os.path.isdir(out):
        print(f"interleave_summary.py: no folder {out}", file=sys.stderr)
        return 2
    found = rounds_of(out)
    if "--json" in sys.argv[2:]:
        json.dump(found, sys.stdout, indent=1, ensure_ascii=False)
        print()
        return 0
    for name in sorted(found):
        print(name)
        for label in sorted(found[name]):
            figs = found[name][label]
            parts = []
            for key in ["time_ms"] + sorted(k for k in figs if k != "time_ms"):
                v = figs[key]
                parts.append(f"{key} {statistics.median(v):.4g} ({min(v):.4g}-{max(v):.4g})")
            print(f"  {label:10} rounds {len(figs['time_ms'])}: " + ", ".join(parts))
    loads = os.path.join(out, "loads")
    if os.path.exists(loads):
        print("\nround label stress load before | after")
        with open(loads) as f:
            sys.stdout.write(f.read())
    return 0


if __name__ == "__main__":
    sys.exit(main())
