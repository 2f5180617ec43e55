#!/usr/bin/env python3
"""Pages get the grants of their origin: a page of the web origin (https://<web host>, default
port) may call the application's command and listen to and emit events; a page of another origin,
a page of the web host over plain HTTP and a cross-origin iframe get nothing.

Needs a test build: -DTESSIVAR_WEB_HOST=<loopback name> -DTESSIVAR_TRUST_TEST_CERTIFICATE=ON, so
the program trusts the certificate that the servers here present. Runs in a network namespace of
its own, where it may take ports 443 and 80."""

import harness

# Calls a command, then listens to an event and emits it, and reports what came back.
PROBE = """<iframe src="@FRAME@"></iframe>
<script>
(async function () {
  const weft = window.__WEFT__;
  const result = { url: location.href, api: typeof weft };
  try {
    result.target = await weft.core.invoke("cmd_target_url");
  } catch (error) {
    result.target_error = String(error);
  }
  try {
    let delivered;
    const received = new Promise((resolve) => { delivered = resolve; });
    await weft.event.listen("e2e:ping", (event) => delivered(event.payload));
    await weft.event.emit("e2e:ping", { n: 1 });
    result.event = await Promise.race([received, new Promise((resolve) => setTimeout(resolve, 3000, "no event"))]);
  } catch (error) {
    result.event_error = String(error);
  }
  report(result);
})();
</script>"""

# A frame reports what it can reach.
FRAME = """<script>
let parent_api;
try { parent_api = typeof window.parent.__WEFT__; } catch (error) { parent_api = "blocked"; }
report({ frame: location.href, api: typeof window.__WEFT__, ipc: typeof window.__WEFT_IPC__,
         internals: typeof window.__WEFT_INTERNALS__, parent_api: parent_api });
</script>"""


def probe_pages(frame_url=""):
    return {"/app": harness.page(PROBE.replace("@FRAME@", frame_url or "about:blank")), "/frame": harness.page(FRAME)}


def run(binary, server, frame_server=None, frame_reports=0):
    """Starts the program on `server` and gives back its page's report and the frame's reports."""
    server.reports.clear()
    if frame_server:
        frame_server.reports.clear()
    with harness.Program(binary, server.url("")) as program:
        reports = server.wait_for_reports(1)
        frames = frame_server.wait_for_reports(frame_reports) if frame_server else []
        if not reports:
            print(program.output_text())
    return (reports[0] if reports else {}), frames


def main():
    options = harness.web_origin_options(__doc__)
    checks = harness.Checks()
    host = options.web_host

    other_port = harness.free_port()
    other_origin = f"https://{host}:{other_port}"
    with harness.Server(probe_pages(), port=other_port, certificate=options.certificate, host_name=host) as other, \
         harness.Server(probe_pages(other_origin + "/frame"), port=443, certificate=options.certificate,
                        host_name=host) as web, \
         harness.Server(probe_pages(), port=80, host_name=host) as plain:

        page, frames = run(options.binary, web, frame_server=other, frame_reports=1)
        print("web origin:", page, frames)
        checks.expect(page.get("url") == f"https://{host}/app?platform=linux", "the web origin's page is shown")
        checks.expect(page.get("target") == f"https://{host}/app?platform=linux",
                      "the web origin's page gets an answer from cmd_target_url")
        checks.expect(page.get("event") == {"n": 1}, "the web origin's page receives the event it emitted")
        frame = frames[0] if frames else {}
        checks.expect(frame.get("frame") == other_origin + "/frame", "the cross-origin iframe loads")
        checks.expect(frame.get("api") == "undefined" and frame.get("ipc") == "undefined"
                      and frame.get("internals") == "undefined", "the cross-origin iframe has no bridge or page API")
        checks.expect(frame.get("parent_api") == "blocked", "the cross-origin iframe cannot reach the top page")

        for name, server in (("another origin", other), ("plain HTTP", plain)):
            page, _ = run(options.binary, server)
            print(f"{name}:", page)
            checks.expect(page.get("url") == server.url("/app?platform=linux"), f"the page of {name} is shown")
            checks.expect(page.get("api") == "object", f"the page of {name} has the page API")
            checks.expect("target" not in page and "not allowed" in page.get("target_error", ""),
                          f"the page of {name} is refused cmd_target_url")
            checks.expect("event" not in page and "not allowed" in page.get("event_error", ""),
                          f"the page of {name} is refused listening to events")
    checks.finish()


if __name__ == "__main__":
    main()
