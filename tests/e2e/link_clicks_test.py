#!/usr/bin/env python3
"""Real clicks on links of a page of the web origin, with the real pointer and modifier keys: the
links that would open a new browsing context go to the desktop's default handler (here a script
that records the address), each exactly once; the others keep their usual meaning and nothing is
handed to the system.

Needs the test build of the web origin (see web_origin_grants_test.py) and xdotool."""

import collections
import json
import os
import time

import harness

# (link id, attributes, modifier keys held, opened address or None). Every address is unique, so
# the record shows which click opened what, and how often.
CLICKS = [
    ("blank", 'href="https://sample.example/blank" target="_blank"', (), "https://sample.example/blank"),
    ("ctrl", 'href="https://sample.example/ctrl"', ("ctrl",), "https://sample.example/ctrl"),
    ("shift", 'href="https://sample.example/shift"', ("shift",), "https://sample.example/shift"),
    ("mail", 'href="mailto:help@sample.example" target="_blank"', (), "mailto:help@sample.example"),
    ("phone", 'href="tel:+15550100" target="_blank"', ("ctrl",), "tel:+15550100"),
    # The opener leaves Alt clicks alone; the shell still opens a link of a new browsing context.
    ("alt_blank", 'href="https://sample.example/alt" target="_blank"', ("alt",), "https://sample.example/alt"),
    ("handled", 'href="https://sample.example/handled" target="_blank" onclick="event.preventDefault()"', (), None),
    ("file", 'href="file:///etc/passwd" target="_blank"', (), None),
    ("script", 'href="javascript:void(0)"', ("ctrl",), None),
    ("last", 'href="https://sample.example/last" target="_blank"', (), "https://sample.example/last"),
]

RECORD = "opened.txt"  # in the program's profile: what the desktop was asked to open

# A plain click on an ordinary link navigates in the window; it comes after the others.
SAME_TAB = ("same_tab", 'href="/landed"', ())

# One link a line, each only as wide as its text, so that the right of the page is empty.
PAGE = """<style>a { display: table; margin: 6px; font-size: 20px; }</style>
@LINKS@
<script>
window.addEventListener("click", (event) => {
  const link = event.target.closest("a");
  report({ clicked: link ? link.id : null, ctrl: event.ctrlKey, shift: event.shiftKey, alt: event.altKey,
           prevented: event.defaultPrevented, offset: [event.screenX - event.clientX, event.screenY - event.clientY] });
});
const places = {};
for (const link of document.querySelectorAll("a")) {
  const box = link.getBoundingClientRect();
  places[link.id] = [Math.round(box.left + 20), Math.round(box.top + box.height / 2)];
}
report({ places: places });
</script>"""


def link_html(link_id, attributes):
    return f'<a id="{link_id}" {attributes}>{link_id}</a>'


def main():
    options = harness.web_origin_options(__doc__)
    harness.require_xdotool()
    checks = harness.Checks()
    links = "\n".join(link_html(link_id, attributes) for link_id, attributes, *_ in [*CLICKS, SAME_TAB])
    pages = {"/app": harness.page(PAGE.replace("@LINKS@", links)), "/landed": harness.page("landed")}

    def prepare_home(home):
        harness.install_recording_handler(home, ["http", "https", "mailto", "tel", "file", "javascript"],
                                          os.path.join(home, RECORD))

    with harness.Server(pages, port=443, certificate=options.certificate, host_name=options.web_host) as web, \
         harness.Program(options.binary, web.url(""), prepare_home=prepare_home) as program:
        record = os.path.join(program.home, RECORD)
        reports = web.wait_for_reports(1)
        places = reports[0].get("places", {}) if reports else {}
        checks.expect(len(places) == len(CLICKS) + 1, "the page reports where its links are")
        window = harness.focus_window("Tessivar")

        # A click on the empty right of the page tells where the page's corner is on the screen.
        geometry = dict(line.split("=") for line in harness.xdotool("getwindowgeometry", "--shell", window).split())
        harness.click_at(int(geometry["X"]) + int(geometry["WIDTH"]) - 100, int(geometry["Y"]) + 200)
        calibration = harness.wait_until(lambda: [r for r in web.reports if "offset" in r], 10)
        checks.expect(calibration, "a click on the page reaches it")
        if not calibration:
            checks.expect_running(program)
            checks.finish()
        dx, dy = calibration[0]["offset"]

        def click(link_id, modifiers):
            x, y = places[link_id]
            seen = len(web.reports)
            harness.click_at(x + dx, y + dy, modifiers)
            return harness.wait_until(lambda: [r for r in web.reports[seen:] if r.get("clicked") == link_id], 10)

        for link_id, _, modifiers, _ in CLICKS:
            seen = click(link_id, modifiers)
            held = {key: bool(seen and seen[0].get(key)) for key in ("ctrl", "shift", "alt")}
            checks.expect(seen and held == {key: key in modifiers for key in held},
                          f"the click on {link_id} reaches the page with {modifiers or 'no keys'} ({seen})")

        expected = collections.Counter(address for *_, address in CLICKS if address)
        harness.wait_until(lambda: "https://sample.example/last" in harness.read_lines(record), 10)
        time.sleep(1)  # a late, second opening would show up now
        opened = collections.Counter(harness.read_lines(record))
        checks.expect(opened == expected, f"each link of a new browsing context is opened once, nothing else "
                                          f"(opened {json.dumps(opened)})")

        x, y = places[SAME_TAB[0]]
        harness.click_at(x + dx, y + dy, SAME_TAB[2])  # the page leaves, so its report may not arrive
        checks.expect(web.wait_for_request("/landed", timeout=10), "a plain click on an ordinary link navigates")
        checks.expect_running(program)
    checks.finish()


if __name__ == "__main__":
    main()
