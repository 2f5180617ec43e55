#!/usr/bin/env python3
"""The page command round trip of the shell beside a bare script-message echo, in pairs.

    bench/round_trip_bench.py build/bench/page_round_trip [--runs 15]

Each run starts one side of page_round_trip, whose page makes 500 calls to warm up and then
times 30 batches of 200 awaited calls; a run's figure is the median per-call time of its batches.
Both sides load the same page text from the same secure scheme served in-process; the shell's
page is granted the command. The sides of a pair run one after the other, in alternating order,
so each pair shares the machine's state; printed are the median and range of each side and of the
pairs' ratios. The benchmark starts an Xvfb display of its own. Not part of any test run: figures
depend on the machine.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402


def run(binary, side):
    output = subprocess.run([binary, side], capture_output=True, text=True, timeout=120, check=True).stdout
    batches = json.loads(output.strip().splitlines()[-1])
    return statistics.median(batches)


def describe(values, unit=""):
    return f"median {statistics.median(values):.4f}{unit}  min–max {min(values):.4f}–{max(values):.4f}{unit}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--runs", type=int, default=15)
    options = parser.parse_args()
    harness.start_private_display()
    shell, bare = [], []
    for pair in range(options.runs):
        if pair % 2 == 0:
            shell.append(run(options.binary, "shell"))
            bare.append(run(options.binary, "bare"))
        else:
            bare.append(run(options.binary, "bare"))
            shell.append(run(options.binary, "shell"))
    ratios = [s / b for s, b in zip(shell, bare)]
    print(f"{options.runs} pairs; per-call time of one run: the median of its 30 batches after 500 calls")
    print(f"shell round trip  {describe(shell, ' ms')}")
    print(f"bare echo         {describe(bare, ' ms')}")
    print(f"paired ratio      {describe(ratios)}")


if __name__ == "__main__":
    main()
