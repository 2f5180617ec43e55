#!/usr/bin/env python3
"""The page command round trip of the shell beside a bare script-message echo, in pairs.

    scripts/with-display bench/round_trip_bench.py build/bench/page_round_trip [--runs 7]

Each run starts one side of page_round_trip, which times 30 batches of 200 awaited calls after
500 calls of warm-up; a run's figure is the median per-call time of its batches. The sides run
alternately, so each pair shares the machine's state; printed are the median and range of each
side and of the pairs' ratios. Not part of any test run: figures depend on the machine.
"""

import argparse
import json
import statistics
import subprocess


def run(binary, side):
    output = subprocess.run([binary, side], capture_output=True, text=True, timeout=120, check=True).stdout
    batches = json.loads(output.strip().splitlines()[-1])
    return statistics.median(batches)


def describe(values, unit):
    return f"median {statistics.median(values):.4f}{unit}, min {min(values):.4f}, max {max(values):.4f}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--runs", type=int, default=7)
    options = parser.parse_args()
    shell, bare = [], []
    for _ in range(options.runs):
        shell.append(run(options.binary, "shell"))
        bare.append(run(options.binary, "bare"))
    ratios = [s / b for s, b in zip(shell, bare)]
    print(f"{options.runs} pairs; per-call time of one run: the median of its 30 batches")
    print(f"shell round trip: {describe(shell, ' ms')}")
    print(f"bare echo:        {describe(bare, ' ms')}")
    print(f"paired ratio:     {describe(ratios, '')}")


if __name__ == "__main__":
    main()
