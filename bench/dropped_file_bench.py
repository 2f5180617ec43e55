#!/usr/bin/env python3
"""The app's cmd_read_dropped_file through a real web view, beside the same read and base64 in
memory, in pairs, for 64 MiB and 256 MiB files.

    bench/dropped_file_bench.py build/bench/page_dropped_file [--runs 3] [--mib 64 256]

Each run starts one side of page_dropped_file, which times three calls after one to warm up; a
run's figure is the median of its three. The sides of a pair run one after the other, in
alternating order, so each pair shares the machine's state. Printed for each size are the median
and range of each side's time, of the pairs' ratios (in-memory time over bridge time: the bridge's
throughput as a share of the in-memory one), and the peak resident memory of the native process
and of the web process, as multiples of the file and of the file plus its base64 text; for the
bridge, also how far the native peak rose above the process's peak before its first call. The
benchmark starts an Xvfb display of its own. Not part of any test run.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402


def run(binary, side, mib):
    output = subprocess.run([binary, side, str(mib)], capture_output=True, text=True, timeout=900, check=True).stdout
    report = json.loads(output.strip().splitlines()[-1])
    if report["failure"] or not report["times"]:
        raise SystemExit(f"{side} {mib} MiB: {report['failure'] or 'no times'}")
    return (statistics.median(report["times"]), report["native_peak_mib"], report["web_peak_mib"],
            report.get("native_base_mib", 0))


def describe(values, unit="", digits=2):
    return (f"median {statistics.median(values):.{digits}f}{unit}, "
            f"min–max {min(values):.{digits}f}–{max(values):.{digits}f}{unit}")


def compare(binary, runs, mib):
    results = {"bridge": [], "memory": []}
    for pair in range(runs):
        for side in ("bridge", "memory") if pair % 2 == 0 else ("memory", "bridge"):
            results[side].append(run(binary, side, mib))
    held = mib * (1 + 4 / 3)  # the file and its base64 text
    print(f"{mib} MiB, {runs} pairs; a run's time is the median of its three calls after one")
    for side in ("bridge", "memory"):
        times = [r[0] for r in results[side]]
        native = [r[1] for r in results[side]]
        print(f"  {side:6} time: {describe(times, ' ms', 0)}")
        print(f"  {'':6} native peak: {describe(native, ' MiB', 0)}; "
              f"{describe([n / held for n in native], ' x (file + base64)')}")
        if side == "bridge" and all(r[3] > 0 for r in results[side]):
            growth = [(r[1] - r[3]) / held for r in results[side]]
            print(f"  {'':6} native peak above its peak before the first call: {describe(growth, ' x (file + base64)')}")
        if side == "bridge":
            web = [r[2] for r in results[side]]
            print(f"  {'':6} web process peak: {describe(web, ' MiB', 0)}; {describe([w / mib for w in web], ' x file')}")
    throughput = [m[0] / b[0] for b, m in zip(results["bridge"], results["memory"])]
    print(f"  bridge throughput / in-memory throughput, paired: {describe(throughput)}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--mib", type=int, nargs="+", default=[64, 256])
    options = parser.parse_args()
    harness.start_private_display()
    for mib in options.mib:
        compare(options.binary, options.runs, mib)


if __name__ == "__main__":
    main()
