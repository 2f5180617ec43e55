#!/usr/bin/env python3
"""A page of the web origin uses the backup commands through the real bridge: it reads a dropped
file as base64 (and gets the error text for a missing one), watches a folder, receives
"tessivar://backup/new-file" for a photo written into a new subfolder but not for a text file, and
stops the watch, after which nothing more is announced.

Needs the test build of the web origin (see web_origin_grants_test.py)."""

import json
import os
import shutil
import tempfile
import time

import harness

# Reads, starts the watch and reports; the first announcement is reported and stops the watch.
PAGE = """<script>
(async function () {
  const weft = window.__WEFT__;
  const invoke = weft.core.invoke;
  const result = {};
  async function attempt(name, call) {
    try { result[name] = await call(); } catch (error) { result[name + "_error"] = String(error); }
  }
  await attempt("read", () => invoke("cmd_read_dropped_file", { path: @DROPPED@ }));
  await attempt("read_missing", () => invoke("cmd_read_dropped_file", { path: @MISSING@ }));
  await attempt("listen", () => weft.event.listen("tessivar://backup/new-file", async (event) => {
    const stopped = [await invoke("cmd_stop_backup_watch"), await invoke("cmd_stop_backup_watch")];
    report({ announced: event.payload, stopped: stopped });
  }));
  await attempt("watch", () => invoke("cmd_start_backup_watch", { folder: @FOLDER@ }));
  report(result);
})();
</script>"""


def announcements(server):
    return [r for r in server.reports if "announced" in r]


def main():
    options = harness.web_origin_options(__doc__)
    checks = harness.Checks()
    scratch = tempfile.mkdtemp(prefix="weft-e2e-backup-")
    try:
        dropped = os.path.join(scratch, "dropped.bin")
        with open(dropped, "wb") as file:
            file.write(b"tessivar\x00\xff")
        missing = os.path.join(scratch, "missing.jpg")
        folder = os.path.join(scratch, "Pictures")
        os.mkdir(folder)
        page = PAGE.replace("@DROPPED@", json.dumps(dropped)).replace("@MISSING@", json.dumps(missing))
        page = page.replace("@FOLDER@", json.dumps(folder))

        with harness.Server({"/app": harness.page(page)}, port=443, certificate=options.certificate,
                            host_name=options.web_host) as web, \
             harness.Program(options.binary, web.url("")) as program:
            reports = web.wait_for_reports(1)
            result = reports[0] if reports else {}
            print("commands:", result)
            checks.expect(result.get("read") == "dGVzc2l2YXIA/w==", "the dropped file is answered as base64")
            checks.expect(result.get("read_missing_error") == f"read {missing}: No such file or directory (os error 2)",
                          "a missing file is answered with the system's error")
            checks.expect("listen_error" not in result, "the page listens to the backup announcement")
            checks.expect(result.get("watch") == folder, "the watch starts on the folder given")

            album = os.path.join(folder, "2026", "album")
            os.makedirs(album)
            with open(os.path.join(album, "notes.txt"), "w") as notes:
                notes.write("not a photo")
            photo = os.path.join(album, "IMG_0001.JPG")
            with open(photo, "wb") as file:
                file.write(b"\xff\xd8\xff")
            announced = harness.wait_until(lambda: announcements(web), 10)
            print("announced:", announced)
            checks.expect(announced and announced[0].get("announced") == [photo],
                          "the photo in the new subfolder is announced, the text file is not")
            checks.expect(announced and announced[0].get("stopped") == [None, None], "stopping answers null, twice")

            # Whatever was queued before the stop has had its time; after it nothing may come.
            time.sleep(1)
            before = len(announcements(web))
            with open(os.path.join(folder, "after-stop.png"), "wb") as file:
                file.write(b"\x89PNG")
            time.sleep(2)
            checks.expect(len(announcements(web)) == before, "nothing is announced after the watch is stopped")
            checks.expect_running(program)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    checks.finish()


if __name__ == "__main__":
    main()
