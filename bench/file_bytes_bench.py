#!/usr/bin/env python3
"""64 MiB each way between a real page and the shell, beside the shell's own scheme, in pairs.

    scripts/with-display bench/file_bytes_bench.py build/bench/page_file_bytes [--runs 5]

Each run starts one side of page_file_bytes, which times five transfers after one to warm up;
a run's figure is the median of its five. fs.readFile runs paired with a fetch of the same bytes
from the shell's own content, fs.writeFile with a request of the shell's own scheme carrying
the same bytes as its body; the sides alternate, so each pair shares the machine's state.
Printed are the median and range of each side, of the pairs' ratios, and the peak resident
memory of the shell's process and of the web process. Not part of any test run.
"""

import argparse
import json
import statistics
import subprocess

FILE_MIB = 64


def run(binary, side):
    output = subprocess.run([binary, side], capture_output=True, text=True, timeout=600, check=True).stdout
    report = json.loads(output.strip().splitlines()[-1])
    if report["failure"] or not report["times"]:
        raise SystemExit(f"{side}: {report['failure'] or 'no times'}")
    return statistics.median(report["times"]), report["native_peak_mib"], report["web_peak_mib"]


def describe(values, unit=""):
    return f"median {statistics.median(values):.2f}{unit}, min {min(values):.2f}, max {max(values):.2f}"


def compare(binary, runs, side, baseline):
    results = {side: [], baseline: []}
    for pair in range(runs):
        for name in ((side, baseline) if pair % 2 == 0 else (baseline, side)):
            results[name].append(run(binary, name))
    ratios = [a[0] / b[0] for a, b in zip(results[side], results[baseline])]
    for name in (side, baseline):
        times = [r[0] for r in results[name]]
        native = [r[1] / FILE_MIB for r in results[name]]
        web = [r[2] / FILE_MIB for r in results[name]]
        print(f"{name:6} time: {describe(times, ' ms')}")
        print(f"{'':6} peak, native process: {describe(native, ' x file')}")
        print(f"{'':6} peak, web process:    {describe(web, ' x file')}")
    print(f"{side}/{baseline} paired ratio: {describe(ratios)}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    print(f"{options.runs} pairs of {FILE_MIB} MiB; a run's time is the median of its five transfers")
    compare(options.binary, options.runs, "read", "fetch")
    compare(options.binary, options.runs, "write", "post")


if __name__ == "__main__":
    main()
