#!/usr/bin/env python3
"""Start-up, memory and bridge figures of the shell beside a bare WebKitGTK window.

    scripts/with-display bench/startup_bench.py --tessivar build/tessivar --bare build/bare_webview

For each program and run: the time from starting the process until the server is asked for
/app (the start page's script has run and handed over), the resident memory of the process and
all its descendants once the page has loaded, and the time of 1,000 awaited calls from the page
to the native side (the shell: `__WEFT__.core.invoke("cmd_target_url")`; the bare window: its one
message handler). In a default build the page's origin is not granted the command, so each call is
a full round trip answered with a refusal; with --certificate and --web-host (a test build whose
web host is a loopback name, as for the end-to-end tests) the page is served from the web origin
itself, in a private network namespace, and the calls are answered with the address (the bare
window, which trusts no test certificate, is still served over plain HTTP).

Not part of any test run: figures depend on the machine.
"""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

CALLS = 1000

APP_PAGE = harness.page(f"""<script>
(async function () {{
  const weft = window.__WEFT__;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.bench;
  const call = weft ? () => weft.core.invoke("cmd_target_url").catch((error) => error)
                    : () => handler.postMessage("ping");
  await call();  // the first call may set things up
  const start = performance.now();
  for (let i = 0; i < {CALLS}; i++) await call();
  report({{ calls: {CALLS}, ms: performance.now() - start, answer: String(await call()) }});
}})();
</script>""")


def tree_rss_kib(root_pid):
    """Resident memory of a process and all its descendants, in KiB."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            parents[int(entry)] = int(fields[1])
        except (OSError, IndexError, ValueError):
            continue
    tree, frontier = {root_pid}, [root_pid]
    while frontier:
        parent = frontier.pop()
        for pid, ppid in parents.items():
            if ppid == parent and pid not in tree:
                tree.add(pid)
                frontier.append(pid)
    total = 0
    for pid in tree:
        try:
            with open(f"/proc/{pid}/status") as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            continue
    return total, len(tree)


def measure(server, binary, target_url="", args=()):
    server.requests.clear()
    server.reports.clear()
    started = time.monotonic()
    with harness.Program(binary, target_url, args=args) as program:
        if not harness.wait_until(lambda: any(p.startswith("/app") for p in server.requests), 30):
            raise RuntimeError(f"{binary}: the start page never handed over\n{program.output_text()}")
        handed_over = time.monotonic() - started
        reports = server.wait_for_reports(1, timeout=60)
        if not reports:
            raise RuntimeError(f"{binary}: the page did not report\n{program.output_text()}")
        time.sleep(0.5)
        rss, processes = tree_rss_kib(program.process.pid)
    return {"start_ms": handed_over * 1000, "rss_mib": rss / 1024, "processes": processes,
            "call_ms": reports[0]["ms"] / CALLS, "answer": reports[0]["answer"]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tessivar", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--certificate")
    parser.add_argument("--web-host")
    options = parser.parse_args()
    harness.require_display()
    web_origin = bool(options.certificate and options.web_host)
    if web_origin:
        harness.run_in_private_network()
        server = harness.Server({"/app": APP_PAGE}, port=443, certificate=options.certificate,
                                host_name=options.web_host)
    else:
        server = harness.Server({"/app": APP_PAGE})
    # The bare window trusts no test certificate, and its calls do not depend on the page's origin.
    bare_server = harness.Server({"/app": APP_PAGE})

    results = {"tessivar": [], "bare WebKitGTK": []}
    with server, bare_server:
        for _ in range(options.runs):
            results["tessivar"].append(measure(server, options.tessivar, target_url=server.url("")))
            # The bare window is handed the page's address on its command line.
            results["bare WebKitGTK"].append(
                measure(bare_server, options.bare, args=[bare_server.url("/app?platform=linux")]))

    origin = "the web origin" if web_origin else "an origin without grants"
    print(f"{options.runs} runs each, medians; the page is served from {origin}")
    print(f"{'program':<16} {'start -> hand-over':>19} {'RSS of the tree':>16} {'processes':>10} {'per call':>10}")
    for name, runs in results.items():
        print(f"{name:<16} {statistics.median(r['start_ms'] for r in runs):>16.0f} ms"
              f" {statistics.median(r['rss_mib'] for r in runs):>12.0f} MiB"
              f" {statistics.median(r['processes'] for r in runs):>10.0f}"
              f" {statistics.median(r['call_ms'] for r in runs):>7.3f} ms")
    print("answers:", {name: runs[0]["answer"][:80] for name, runs in results.items()})


if __name__ == "__main__":
    main()
