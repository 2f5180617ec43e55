#!/usr/bin/env python3
"""Start-up and memory of the program beside a bare WebKitGTK window, in pairs.

    bench/startup_bench.py --tessivar build/bench/timed_tessivar --bare build/bench/bare_webview \\
        [--page dist/index.html] [--runs 15]

The program is timed_tessivar (the program's own start, printing the time of its first page
command); the baseline is bare_webview, which loads the same start page text from a secure scheme
of its own, answers the page's one native call with the same address and so hands over as the
program does. Each side keeps one home folder of its own over its runs, after a first run that is
not counted, and both are given the address of a local web server's /app.

For each run:
- start → first message: from just before the process is started until its native message
  handler receives the start page's first call, both times from CLOCK_MONOTONIC (each program
  prints its own, with marks of its steps on the way, whose medians are printed too);
- start → hand-over: until the server is asked for /app (taken when the request arrives);
- memory: once /app has loaded and the page has settled, the PSS (/proc/<pid>/smaps_rollup) of
  the program and every process below it (the web engine's processes), summed; sampled several
  times, the run's figure is the samples' median. The web process's own figure is printed per run
  too, since it settles in one of two sizes.

The two sides of a pair run one after the other in alternating order; printed are the median and
range of each side and of the pairs' ratios (program / baseline). The benchmark starts an Xvfb
display of its own. Not part of any test run: figures depend on the machine.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

SETTLE_S = 2.0
SAMPLES = 5
SAMPLE_INTERVAL_S = 0.25

# The web application's stand-in: it tells the server once it has loaded.
APP_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>app</title></head>
<body><h1>Web application</h1><script>
addEventListener("load", () => fetch("/report", { method: "POST", body: "{}" }));
</script></body></html>"""


def process_tree(root):
    """The process and all its descendants, as {pid: command name}."""
    parents, names = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                head, tail = stat.read().rsplit(")", 1)
            parents[int(entry)] = int(tail.split()[1])
            names[int(entry)] = head.split("(", 1)[1]
        except (OSError, IndexError, ValueError):
            continue
    tree, frontier = {root}, [root]
    while frontier:
        parent = frontier.pop()
        for pid, ppid in parents.items():
            if ppid == parent and pid not in tree:
                tree.add(pid)
                frontier.append(pid)
    return {pid: names.get(pid, "?") for pid in tree}


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def sample_memory(root):
    """PSS of the whole tree and of its web process(es), in MiB."""
    tree = process_tree(root)
    per_process = {pid: pss_kib(pid) for pid in tree}
    web = sum(kib for pid, kib in per_process.items() if tree[pid].startswith("WebKitWebProces"))
    return sum(per_process.values()) / 1024, web / 1024, len(tree)


def measure(binary, args, server, home):
    """One run of one side in its home folder: its start figures and its settled memory."""
    server.forget()
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
    env.update({"HOME": home, "TESSIVAR_TARGET_URL": server.url("")})
    output = open(os.path.join(home, "output.txt"), "w+")
    started = time.monotonic_ns()
    process = subprocess.Popen([binary, *args], env=env, stdout=output, stderr=subprocess.STDOUT,
                               start_new_session=True)
    try:
        if not server.wait_for_reports(1, 60):
            output.seek(0)
            raise RuntimeError(f"{binary}: the web application's page never loaded\n{output.read()}")
        output.flush()
        output.seek(0)
        marks = {}
        for line in output.read().splitlines():
            if line.startswith("mark ") and len(line.split()) == 3:
                marks.setdefault(line.split()[1], (int(line.split()[2]) - started) / 1e6)
        if "first-message" not in marks:
            raise RuntimeError(f"{binary}: no first-message mark")
        time.sleep(SETTLE_S)
        samples = []
        for _ in range(SAMPLES):
            samples.append(sample_memory(process.pid))
            time.sleep(SAMPLE_INTERVAL_S)
    finally:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        try:  # helpers that outlived the program
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        output.close()
    return {"marks": marks, "first_message_ms": marks["first-message"],
            "hand_over_ms": (server.first_asked["/app"] - started) / 1e6,
            "pss_mib": statistics.median(s[0] for s in samples),
            "web_pss_mib": statistics.median(s[1] for s in samples),
            "processes": max(s[2] for s in samples)}


def describe(values, unit, digits):
    return (f"median {statistics.median(values):.{digits}f}{unit}  "
            f"min–max {min(values):.{digits}f}–{max(values):.{digits}f}{unit}")


def print_memory_modes(shell, bare):
    """The web process settles in one of two sizes, whichever side it serves, so paired ratios mix
    the modes. The runs are split at the widest gap between the web process's figures of all runs,
    and the tree's PSS is compared within each mode."""
    figures = sorted(r["web_pss_mib"] for r in shell + bare)
    gaps = [(later - earlier, later) for earlier, later in zip(figures, figures[1:])]
    if not gaps:
        return
    widest, threshold = max(gaps)
    if widest < 5:  # MiB: one mode only
        return
    print(f"PSS of the process tree by the web process's mode (split at {threshold:.0f} MiB)")
    for mode, in_mode in (("small", lambda r: r["web_pss_mib"] < threshold),
                          ("large", lambda r: r["web_pss_mib"] >= threshold)):
        program = [r["pss_mib"] for r in shell if in_mode(r)]
        baseline = [r["pss_mib"] for r in bare if in_mode(r)]
        if not program or not baseline:
            print(f"  {mode}: program {len(program)} runs, bare {len(baseline)} runs")
            continue
        print(f"  {mode}: program {describe(program, ' MiB', 1)} ({len(program)} runs); "
              f"bare {describe(baseline, ' MiB', 1)} ({len(baseline)} runs); "
              f"ratio of medians {statistics.median(program) / statistics.median(baseline):.3f}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--tessivar", required=True, help="the timed program (timed_tessivar)")
    parser.add_argument("--bare", required=True, help="the baseline (bare_webview)")
    parser.add_argument("--page", default=os.path.join(here, "..", "dist", "index.html"),
                        help="the start page's text, for the baseline")
    parser.add_argument("--runs", type=int, default=15)
    options = parser.parse_args()
    harness.start_private_display()

    shell, bare = [], []
    homes = [tempfile.mkdtemp(prefix="weft-bench-home-") for _ in range(2)]
    try:
        with harness.Server({"/app": ("text/html; charset=utf-8", APP_PAGE)}) as server:
            sides = [(shell, options.tessivar, [], homes[0]),
                     (bare, options.bare, [options.page, server.url("/app?platform=linux")], homes[1])]
            # A first run of each side fills its home's caches (the media framework's plug-in
            # registry among them), as any start after the first finds them; it is not counted.
            for _, binary, args, home in sides:
                measure(binary, args, server, home)
            for pair in range(options.runs):
                for results, binary, args, home in sides if pair % 2 == 0 else reversed(sides):
                    results.append(measure(binary, args, server, home))
    finally:
        for home in homes:
            shutil.rmtree(home, ignore_errors=True)

    print(f"{options.runs} pairs, alternating order; ratio = program / bare window of the same pair")
    rows = [("start → first page message", "first_message_ms", " ms", 0),
            ("start → hand-over (/app asked)", "hand_over_ms", " ms", 0),
            ("PSS of the process tree", "pss_mib", " MiB", 1),
            ("PSS of the web process", "web_pss_mib", " MiB", 1)]
    for title, key, unit, digits in rows:
        ratios = [s[key] / b[key] for s, b in zip(shell, bare)]
        print(title)
        print(f"  program   {describe([r[key] for r in shell], unit, digits)}")
        print(f"  bare      {describe([r[key] for r in bare], unit, digits)}")
        print(f"  ratio     {describe(ratios, '', 3)}")
    print_memory_modes(shell, bare)
    for name, runs in (("program", shell), ("bare", bare)):
        names = sorted(runs[0]["marks"], key=lambda mark: runs[0]["marks"][mark])
        print(f"{name}: steps, median ms after the start:",
              "  ".join(f"{mark} {statistics.median(r['marks'][mark] for r in runs):.0f}" for mark in names))
    for name, runs in (("program", shell), ("bare", bare)):
        print(f"{name}: processes {max(r['processes'] for r in runs)}; per run, tree / web process PSS (MiB):",
              " ".join(f"{r['pss_mib']:.0f}/{r['web_pss_mib']:.0f}" for r in runs))


if __name__ == "__main__":
    main()
