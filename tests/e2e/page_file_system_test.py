#!/usr/bin/env python3
"""A page of the web origin uses the file system through the real bridge: it writes a file into
the user's Downloads folder, reads it back as bytes, lists the folder, streams the file's lines,
watches the folder and sees a file that appears there, and is refused a file outside it.

Needs the test build of the web origin (see web_origin_grants_test.py)."""

import json
import os
import shutil
import tempfile

import harness

PAGE = """<script>
(async function () {
  const weft = window.__WEFT__;
  const fs = weft.fs;
  const result = {};
  async function attempt(name, call) {
    try { result[name] = await call(); } catch (error) { result[name + "_error"] = String(error); }
  }
  const downloads = await weft.path.downloadDir();
  const file = await weft.path.join(downloads, "notes.txt");
  result.downloads = downloads;
  await attempt("write", () => fs.writeFile(file, new TextEncoder().encode("first line\\nsecond line\\n")));
  await attempt("read", async () => {
    const bytes = await fs.readFile(file);
    return { bytes: bytes instanceof Uint8Array, text: new TextDecoder().decode(bytes) };
  });
  await attempt("list", async () => (await fs.readDir(downloads)).map((entry) => [entry.name, entry.isFile]));
  await attempt("lines", async () => {
    const lines = [];
    for await (const line of await fs.readTextFileLines(file)) lines.push(line);
    return lines;
  });
  // Large bytes take the bridge's own transfers, both ways, from the web origin as well.
  await attempt("large", async () => {
    const large = new Uint8Array(1 << 20);
    for (let i = 0; i < large.length; i++) large[i] = (i * 31 + 7) & 255;
    const path = await weft.path.join(downloads, "large.bin");
    await fs.writeFile(path, large);
    const back = await fs.readFile(path);
    return back instanceof Uint8Array && back.length === large.length && back.every((byte, i) => byte === large[i]);
  });
  await attempt("outside", () => fs.readFile(@OUTSIDE@));
  await attempt("watch", async () => {
    await fs.watchImmediate(downloads, (event) => report({ watched: event }));
    return true;
  });
  report(result);
})();
</script>"""


def prepare_downloads(home):
    os.makedirs(os.path.join(home, ".config"))
    os.makedirs(os.path.join(home, "Downloads"))
    with open(os.path.join(home, ".config", "user-dirs.dirs"), "w") as dirs:
        dirs.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')


def main():
    options = harness.web_origin_options(__doc__)
    checks = harness.Checks()
    scratch = tempfile.mkdtemp(prefix="weft-e2e-fs-")
    try:
        outside = os.path.join(scratch, "secret.txt")
        with open(outside, "w") as file:
            file.write("not for the page")
        page = PAGE.replace("@OUTSIDE@", json.dumps(outside))

        with harness.Server({"/app": harness.page(page)}, port=443, certificate=options.certificate,
                            host_name=options.web_host) as web, \
             harness.Program(options.binary, web.url(""), prepare_home=prepare_downloads) as program:
            reports = web.wait_for_reports(1)
            result = reports[0] if reports else {}
            print("file system:", result)
            downloads = os.path.join(program.home, "Downloads")
            written = os.path.join(downloads, "notes.txt")
            checks.expect(result.get("downloads") == downloads, "the Downloads folder is the user's")
            checks.expect("write_error" not in result and os.path.exists(written)
                          and open(written, "rb").read() == b"first line\nsecond line\n",
                          "the page writes its bytes into Downloads")
            checks.expect(result.get("read") == {"bytes": True, "text": "first line\nsecond line\n"},
                          "the file comes back as a Uint8Array of the same bytes")
            checks.expect(result.get("list") == [["notes.txt", True]], "the folder lists the file")
            checks.expect(result.get("lines") == ["first line", "second line"], "the lines stream one by one")
            checks.expect(result.get("large") is True and os.path.getsize(os.path.join(downloads, "large.bin")) == 1 << 20,
                          "a page of the web origin writes and reads back 1 MiB as bytes")
            checks.expect(result.get("outside_error", "").startswith("forbidden path: " + outside),
                          "a file outside Downloads is refused, by name")
            checks.expect(result.get("watch") is True, "the page watches Downloads")

            arrived = os.path.join(downloads, "arrived.bin")
            with open(arrived, "wb") as file:
                file.write(b"\x00\x01")
            seen = harness.wait_until(
                lambda: [r for r in web.reports if arrived in r.get("watched", {}).get("paths", [])], 10)
            print("watched:", seen[:3] if seen else seen)
            checks.expect(bool(seen), "a file that appears in Downloads reaches the page's watcher")
            checks.expect_running(program)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    checks.finish()


if __name__ == "__main__":
    main()
