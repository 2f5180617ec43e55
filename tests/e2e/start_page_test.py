#!/usr/bin/env python3
"""The program opens its start page, which asks for the web application's address and hands over
to it: the server named by TESSIVAR_TARGET_URL is asked for /app?platform=linux and its page
loads. A screenshot of the screen is kept in the output folder."""

import argparse
import os
import time

import harness


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--out", required=True, help="folder for the screenshot")
    options = parser.parse_args()
    harness.start_private_display()
    checks = harness.Checks()

    app_page = harness.page("<h1>Web application</h1><script>report({ loaded: location.href });</script>")
    with harness.Server({"/app": app_page}) as server, harness.Program(options.binary, server.url("")) as program:
        checks.expect(server.wait_for_request("/app?platform=linux"), "the server is asked for /app?platform=linux")
        reports = server.wait_for_reports(1)
        checks.expect(reports[:1] == [{"loaded": server.url("/app?platform=linux")}],
                      f"the web application's page loads in the window (reports: {reports})")
        checks.expect(server.requests.count("/app?platform=linux") == 1, "the address is asked for once")
        checks.expect(program.running(), "the program keeps running")
        time.sleep(1.5)  # the web engine paints a moment after the page has run
        shot = os.path.join(options.out, "start_page.png")
        checks.expect(harness.screenshot(shot) and os.path.getsize(shot) > 0, f"a screenshot is written to {shot}")
        if checks.failures:
            print(program.output_text())
    checks.finish()


if __name__ == "__main__":
    main()
