// The start page's inline script, run in a bare VM context with a fake window, bridge, network
// state and clock, so every wait and every navigation is observable and deterministic.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import vm from "node:vm";

const WEB_HOST = "tessivar.example";
const FALLBACK = `https://${WEB_HOST}/app`;
const TARGET = `https://${WEB_HOST}/app?platform=linux`;

const page = readFileSync(new URL("../../dist/index.html", import.meta.url), "utf8");
const scriptText = page
  .slice(page.indexOf("<script>") + "<script>".length, page.indexOf("</script>"))
  .replaceAll("@TESSIVAR_WEB_HOST@", WEB_HOST);

// answers: a function (attempt number) -> what invoke does: a value to resolve with, or
// { reject } / { throw }. bridgeAt: the time from which the bridge exists (null: never).
function startPage({ answers = () => TARGET, bridgeAt = 0, online = true } = {}) {
  const state = {
    now: 0,
    timers: [],
    waits: [],
    calls: [],
    replaced: [],
    statusWrites: [],
    listeners: [],
  };
  const status = {
    text: "",
    get textContent() {
      return this.text;
    },
    set textContent(value) {
      this.text = value;
      state.statusWrites.push(value);
    },
  };
  const context = {
    navigator: { onLine: online },
    location: { replace: (url) => state.replaced.push({ url, at: state.now }) },
    document: { getElementById: (id) => (id === "s" ? status : null) },
    setTimeout(callback, ms) {
      state.waits.push(ms);
      state.timers.push({ at: state.now + ms, callback });
      return state.timers.length;
    },
    addEventListener(type, listener, options) {
      state.listeners.push({ type, listener, once: Boolean(options && options.once) });
    },
  };
  context.window = context;
  const bridge = {
    core: {
      invoke(command, ...args) {
        state.calls.push({ command, args, at: state.now });
        const answer = answers(state.calls.length - 1);
        if (answer && answer.throw) throw new Error(answer.throw);
        if (answer && answer.reject) return Promise.reject(answer.reject);
        return Promise.resolve(answer);
      },
    },
  };
  const installBridgeWhenDue = () => {
    if (bridgeAt !== null && state.now >= bridgeAt) context.__WEFT__ = bridge;
  };
  installBridgeWhenDue();

  vm.createContext(context);
  vm.runInContext(scriptText, context);

  return {
    state,
    status,
    goOnline(withEvent) {
      context.navigator.onLine = true;
      if (!withEvent) return;
      const matching = state.listeners.filter((entry) => entry.type === "online");
      state.listeners = state.listeners.filter((entry) => !(entry.type === "online" && entry.once));
      for (const entry of matching) entry.listener({ type: "online" });
    },
    // Lets promise callbacks run, then fires due timers in time order up to `until`.
    async advance(until) {
      for (;;) {
        await new Promise((resume) => setImmediate(resume));
        state.timers.sort((a, b) => a.at - b.at);
        const next = state.timers[0];
        if (!next || next.at > until) break;
        state.timers.shift();
        state.now = next.at;
        installBridgeWhenDue();
        next.callback();
      }
      state.now = Math.max(state.now, until);
    },
  };
}

test("online with the bridge ready: one call, an immediate replacement, no status text", async () => {
  const page = startPage();
  await page.advance(10_000);
  assert.deepEqual(page.state.calls, [{ command: "cmd_target_url", args: [], at: 0 }]);
  assert.deepEqual(page.state.replaced, [{ url: TARGET, at: 0 }]);
  assert.deepEqual(page.state.waits, []);
  assert.deepEqual(page.state.statusWrites, []);
});

test("an empty answer every time: 21 calls, 20 waits of 100 ms, then the fallback", async () => {
  const page = startPage({ answers: () => "" });
  await page.advance(10_000);
  assert.equal(page.state.calls.length, 21);
  assert.deepEqual(page.state.waits, Array(20).fill(100));
  assert.deepEqual(page.state.replaced, [{ url: FALLBACK, at: 2000 }]);
  assert.ok(page.state.replaced[0].url.endsWith("/app"));
});

test("no bridge at all: the fallback after 20 waits of 100 ms", async () => {
  const page = startPage({ bridgeAt: null });
  await page.advance(10_000);
  assert.deepEqual(page.state.waits, Array(20).fill(100));
  assert.deepEqual(page.state.replaced, [{ url: FALLBACK, at: 2000 }]);
});

test("a bridge that appears late is used as soon as it is there", async () => {
  const page = startPage({ bridgeAt: 250 });
  await page.advance(10_000);
  assert.deepEqual(page.state.calls, [{ command: "cmd_target_url", args: [], at: 300 }]);
  assert.deepEqual(page.state.replaced, [{ url: TARGET, at: 300 }]);
});

test("failed attempts are retried like an empty answer", async (t) => {
  const failures = {
    rejection: { reject: new Error("denied") },
    "rejection with a text": { reject: "not allowed" },
    exception: { throw: "bridge broken" },
    null: null,
    "a non-text answer": 42,
  };
  for (const [name, failure] of Object.entries(failures)) {
    await t.test(name, async () => {
      const page = startPage({ answers: (attempt) => (attempt === 0 ? failure : TARGET) });
      await page.advance(10_000);
      assert.equal(page.state.calls.length, 2);
      assert.deepEqual(page.state.waits, [100]);
      assert.deepEqual(page.state.replaced, [{ url: TARGET, at: 100 }]);
    });
  }
});

test("offline: the waiting text, then one replacement on the online event", async () => {
  const page = startPage({ online: false });
  await page.advance(1000);
  assert.equal(page.status.textContent, "Waiting for a connection\u2026");
  assert.deepEqual(page.state.replaced, []);
  page.goOnline(true);
  await page.advance(20_000);
  assert.deepEqual(page.state.replaced, [{ url: TARGET, at: 1000 }]);
  assert.equal(page.state.calls.length, 1);
});

test("offline: the re-check every 2,500 ms replaces the page once it finds the machine online", async () => {
  const page = startPage({ online: false });
  await page.advance(6000);
  assert.deepEqual(page.state.waits, [2500, 2500, 2500]);
  assert.deepEqual(page.state.replaced, []);
  page.goOnline(false);
  await page.advance(20_000);
  assert.deepEqual(page.state.replaced, [{ url: TARGET, at: 7500 }]);
  // The re-checks stop with the replacement.
  assert.deepEqual(page.state.timers, []);
});

test("going online again after the replacement changes nothing", async () => {
  const page = startPage({ online: false });
  await page.advance(100);
  page.goOnline(false);
  await page.advance(2500);
  page.goOnline(true);
  await page.advance(20_000);
  assert.deepEqual(page.state.replaced, [{ url: TARGET, at: 2500 }]);
});
