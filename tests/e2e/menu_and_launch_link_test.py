#!/usr/bin/env python3
"""The real program started with a launch link, on a page of the web origin: the page's
"plugin:deep-link|get_current" answers the link the program was started with, and the link is not
forwarded as an announcement. The menu's real shortcuts reach the page: Ctrl+U and Ctrl+, arrive
as "tessivar://menu/upload" and "tessivar://menu/settings", and Ctrl+Shift+R loads the page again
without its fragment.

Needs the test build of the web origin (see web_origin_grants_test.py) and xdotool."""

import harness

LAUNCH_LINK = "tessivar://open/album?id=7"

# Reports what it got at load, then every menu event and forwarded link. The fragment added after
# the load report is what Force Reload must drop.
PAGE = """<script>
(async function () {
  const weft = window.__WEFT__;
  const loaded = { url: location.href };
  try {
    loaded.current = await weft.core.invoke("plugin:deep-link|get_current");
  } catch (error) {
    loaded.current_error = String(error);
  }
  try {
    for (const name of ["tessivar://menu/upload", "tessivar://menu/settings", "tessivar://deep-link"]) {
      await weft.event.listen(name, (event) => report({ event: name, payload: event.payload }));
    }
  } catch (error) {
    loaded.listen_error = String(error);
  }
  location.hash = "section";
  report(loaded);
})();
</script>"""


def wait_for_event(server, name, timeout=10):
    return harness.wait_until(lambda: [r for r in server.reports if r.get("event") == name], timeout)


def main():
    options = harness.web_origin_options(__doc__)
    harness.require_xdotool()
    checks = harness.Checks()
    app_path = "/app?platform=linux"

    with harness.Server({"/app": harness.page(PAGE)}, port=443, certificate=options.certificate,
                        host_name=options.web_host) as web, \
         harness.Program(options.binary, web.url(""), args=[LAUNCH_LINK]) as program:
        reports = web.wait_for_reports(1)
        loaded = reports[0] if reports else {}
        print("loaded:", loaded)
        checks.expect(loaded.get("url") == web.url(app_path), "the web origin's page is shown")
        checks.expect(loaded.get("current") == [LAUNCH_LINK], "get_current answers the launch link")
        checks.expect("listen_error" not in loaded, "the page listens to the menu's events")

        window = harness.focus_window("Tessivar")
        harness.press_keys(window, "ctrl+u")
        upload = wait_for_event(web, "tessivar://menu/upload")
        checks.expect(upload and upload[0].get("payload") is None, f"Ctrl+U arrives as the upload event ({upload})")
        harness.press_keys(window, "ctrl+comma")
        settings = wait_for_event(web, "tessivar://menu/settings")
        checks.expect(settings and settings[0].get("payload") is None,
                      f"Ctrl+, arrives as the settings event ({settings})")

        harness.press_keys(window, "ctrl+shift+r")
        # Replacing the address with its own fragment would only scroll; a new request shows that
        # the fragment was dropped.
        reloaded = harness.wait_until(lambda: web.requests.count(app_path) >= 2, 20)
        checks.expect(reloaded, "Ctrl+Shift+R asks the server for the page again")
        loads = harness.wait_until(lambda: [r for r in web.reports if "url" in r][1:], 10)
        checks.expect(loads and loads[0].get("url") == web.url(app_path),
                      f"the page is loaded again without its fragment ({loads})")

        checks.expect(not [r for r in web.reports if r.get("event") == "tessivar://deep-link"],
                      "the launch link is not forwarded to the page")
        checks.expect_running(program)
    checks.finish()


if __name__ == "__main__":
    main()
