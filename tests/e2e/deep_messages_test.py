#!/usr/bin/env python3
"""A page of the web origin sends messages nested deeper than the bridge takes: each call is
answered with an error (none is left pending), the program keeps running, and the bridge still
answers an ordinary call afterwards.

Needs the test build of the web origin (see web_origin_grants_test.py)."""

import harness

# 10,000 levels still become text in the page and are refused by the native side; 100,000 are too
# deep for the engine's JSON.stringify itself. Every result is {"value": ...} or {"error": ...}.
PAGE = """<script>
(async function () {
  const weft = window.__WEFT__;
  const post = window.__WEFT_IPC__.post;
  function nested(depth) {
    let value = 0;
    for (let level = 0; level < depth; level++) value = [value];
    return value;
  }
  function within(promise) {
    return Promise.race([promise, new Promise((_, reject) => setTimeout(reject, 10000, "still pending"))]);
  }
  const results = {};
  async function attempt(name, call) {
    try {
      results[name] = { value: await within(call()) };
    } catch (error) {
      results[name] = { error: String((error && error.message) || error) };
    }
  }
  await attempt("shallow", () => weft.core.invoke("cmd_target_url", { v: nested(100) }));
  await attempt("deep", () => weft.core.invoke("cmd_target_url", { v: nested(10000) }));
  await attempt("deepest", () => weft.core.invoke("cmd_target_url", { v: nested(100000) }));
  await attempt("post_deepest", () => {
    try {
      return post({ cmd: "cmd_target_url", args: { v: nested(100000) } });
    } catch (error) {
      return Promise.resolve("post threw " + error);
    }
  });
  await attempt("post_deepest_text",
                () => post('{"cmd":"cmd_target_url","args":' + "[".repeat(100000) + "]".repeat(100000) + "}"));
  await attempt("after", () => weft.core.invoke("cmd_target_url"));
  report(results);
})();
</script>"""


def main():
    options = harness.web_origin_options(__doc__)
    checks = harness.Checks()
    with harness.Server({"/app": harness.page(PAGE)}, port=443, certificate=options.certificate,
                        host_name=options.web_host) as web, \
         harness.Program(options.binary, web.url("")) as program:
        reports = web.wait_for_reports(1, timeout=60)
        results = reports[0] if reports else {}
        print("results:", results)
        target = {"value": web.url("/app?platform=linux")}
        checks.expect(results.get("shallow") == target, "arguments 102 levels deep are taken")
        checks.expect(results.get("deep") == {"error": "invalid IPC message: nested deeper than 128 levels"},
                      "a message 10,000 levels deep is refused by the native side")
        for name in ("deepest", "post_deepest"):
            error = results.get(name, {}).get("error", "")
            checks.expect(error and error != "still pending", f"the call {name} is rejected with an error")
        # The transport answers with the reply's text, here the native side's refusal.
        refusal = '{"ok":false,"error":"invalid IPC message: nested deeper than 128 levels"}'
        checks.expect(results.get("post_deepest_text") == {"value": refusal},
                      "a raw message 100,000 levels deep is answered with the native refusal")
        checks.expect(results.get("after") == target, "the bridge answers an ordinary call afterwards")
        checks.expect_running(program)
    checks.finish()


if __name__ == "__main__":
    main()
