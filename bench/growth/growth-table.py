#!/usr/bin/env python3
"""Prints growth_bench's JSON results as one row per mode and input shape: ms per MB at each size,
and how much dearer a MB is at the largest size than at the smallest and the next smaller one. A
flat row is linear; a row whose last ratio is near 10 does ten times the work per byte at ten times
the size, which is quadratic growth."""
import json
import sys
from collections import OrderedDict


def main(path):
    with open(path) as f:
        results = json.load(f)["benchmarks"]
    rows = OrderedDict()
    for r in results:
        if r.get("error_occurred"):
            continue
        mode, shape, size = r["run_name"].split("/")[:3]
        rows.setdefault(f"{mode}/{shape}", {})[int(size)] = r["per_MB"] * 1000
    sizes = sorted({s for row in rows.values() for s in row})
    header = "".join(f"{str(s) + ' MB':>12}" for s in sizes)
    first, previous, last = sizes[0], sizes[-2] if len(sizes) > 1 else sizes[0], sizes[-1]
    print(f"{'ms per MB':32}{header}{f'{last}/{first}':>10}{f'{last}/{previous}':>10}")
    for name, row in rows.items():
        cells = "".join(f"{row[s]:12.2f}" if s in row else f"{'-':>12}" for s in sizes)
        ratios = "".join(
            f"{row[last] / row[base]:9.1f}x" if base in row and last in row else f"{'-':>10}"
            for base in (first, previous))
        print(f"{name:32}{cells}{ratios}")


if __name__ == "__main__":
    main(sys.argv[1])
