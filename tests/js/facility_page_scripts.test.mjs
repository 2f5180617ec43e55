// The plug-in facilities' own page scripts in a bare VM context with a small fake DOM: which
// command a click or a dialog call sends, and whether the page's navigation is prevented; and how
// the page API hands bytes to the bridge.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import vm from "node:vm";

const script = (name) => readFileSync(new URL(`../../weft/facilities/js/${name}.js`, import.meta.url), "utf8");
const pageApi = (name) => readFileSync(new URL(`../../weft/js/${name}.js`, import.meta.url), "utf8");

function listenerTarget() {
  const listeners = [];
  return {
    listeners,
    addEventListener(type, listener) {
      listeners.push({ type, listener });
    },
    fire(event) {
      for (const entry of listeners) if (entry.type === event.type) entry.listener(event);
    },
  };
}

// A page with the given scripts run in order. answer(command, args) gives invoke's result.
function makePage(scripts, { bridge = true, answer = () => null } = {}) {
  const calls = [];
  const errors = [];
  const document = listenerTarget();
  const context = {
    document,
    console: { error: (error) => errors.push(error) },
    alert: "native alert",
    confirm: "native confirm",
  };
  Object.assign(context, listenerTarget());
  context.window = context;
  if (bridge) {
    context.__WEFT__ = {
      core: {
        invoke(command, args) {
          // Copied out of the VM's realm, so the records compare structurally.
          calls.push(JSON.parse(JSON.stringify({ command, args })));
          return Promise.resolve().then(() => answer(command, args));
        },
      },
    };
  }
  vm.createContext(context);
  for (const text of scripts) vm.runInContext(text, context);
  return { window: context, document, calls, errors };
}

function link(href, target = "") {
  return { localName: "a", href, target, protocol: new URL(href).protocol, parentNode: null };
}

// A click bubbles from the element to the document, then to the window. The page's own handler
// on the element, if any, runs first.
function click(page, target, { button = 0, ctrlKey = false, shiftKey = false, metaKey = false, altKey = false, pageHandles = false } = {}) {
  const event = {
    type: "click", target, button, ctrlKey, shiftKey, metaKey, altKey, defaultPrevented: false,
    preventDefault() {
      this.defaultPrevented = true;
    },
  };
  if (pageHandles) event.preventDefault();
  page.document.fire(event);
  page.window.fire(event);
  return event;
}

// The link script with each facility's rule, as the facilities fill it in.
const protocols = ["http:", "https:", "mailto:", "tel:"];
const linkScript = (rule) => script("link_clicks").replace('"@RULE@"', JSON.stringify(rule));
const shellLinks = linkScript({ on: "window", command: "plugin:shell|open", key: "path", protocols, modifiers: false });
const openerLinks = linkScript({ on: "document", command: "plugin:opener|open_url", key: "url", protocols, modifiers: true });
const bothLinkScripts = [shellLinks, openerLinks];
const shellOpen = (href) => [{ command: "plugin:shell|open", args: { path: href } }];
const openerOpen = (href) => [{ command: "plugin:opener|open_url", args: { url: href } }];

test("with both facilities one click opens one address, by the opener where it applies", () => {
  const web = "https://example.com/page";
  const cases = [
    { name: "new-context web link", link: link(web, "_blank"), click: {}, calls: openerOpen(web) },
    { name: "same-context web link", link: link(web), click: {}, calls: [] },
    { name: "Ctrl on a same-context link", link: link(web), click: { ctrlKey: true }, calls: openerOpen(web) },
    { name: "Shift on a same-context link", link: link(web), click: { shiftKey: true }, calls: openerOpen(web) },
    { name: "Meta on a new-context link: the shell takes it", link: link(web, "_blank"), click: { metaKey: true }, calls: shellOpen(web) },
    { name: "Alt on a new-context link: the shell takes it", link: link(web, "_blank"), click: { altKey: true }, calls: shellOpen(web) },
    { name: "Meta on a same-context link", link: link(web), click: { metaKey: true }, calls: [] },
    { name: "Alt and Ctrl on a same-context link", link: link(web), click: { altKey: true, ctrlKey: true }, calls: [] },
    { name: "a non-primary button on a new-context link", link: link(web, "_blank"), click: { button: 1 }, calls: shellOpen(web) },
    { name: "a non-primary button on a same-context link", link: link(web), click: { button: 1, ctrlKey: true }, calls: [] },
    { name: "plain http", link: link("http://example.com/", "_blank"), click: {}, calls: openerOpen("http://example.com/") },
    { name: "mail", link: link("mailto:help@example.com", "_blank"), click: {}, calls: openerOpen("mailto:help@example.com") },
    { name: "telephone", link: link("tel:+15550100", "_blank"), click: {}, calls: openerOpen("tel:+15550100") },
    { name: "a script address", link: link("javascript:alert(1)", "_blank"), click: {}, calls: [] },
    { name: "a file", link: link("file:///etc/passwd", "_blank"), click: { ctrlKey: true }, calls: [] },
    { name: "another scheme", link: link("ftp://example.com/", "_blank"), click: {}, calls: [] },
    { name: "another target", link: link(web, "frame"), click: {}, calls: [] },
    { name: "handled by the page", link: link(web, "_blank"), click: { pageHandles: true }, calls: [] },
    { name: "handled by the page, Ctrl held", link: link(web), click: { ctrlKey: true, pageHandles: true }, calls: [] },
  ];
  for (const c of cases) {
    const page = makePage(bothLinkScripts);
    const event = click(page, c.link, c.click);
    assert.deepEqual(page.calls, c.calls, c.name);
    const ours = c.calls.length > 0;
    assert.equal(event.defaultPrevented, ours || Boolean(c.click.pageHandles), c.name);
  }
});

test("a click on an element inside a link is a click on the link; one outside any link is not", () => {
  const page = makePage(bothLinkScripts);
  const outer = link("https://example.com/", "_blank");
  const icon = { localName: "img", parentNode: { localName: "span", parentNode: outer } };
  click(page, icon);
  assert.deepEqual(page.calls, openerOpen("https://example.com/"));
  const elsewhere = makePage(bothLinkScripts);
  assert.equal(click(elsewhere, { localName: "div", parentNode: null }).defaultPrevented, false);
  assert.deepEqual(elsewhere.calls, []);
});

test("each link script alone sends its own kinds of click", () => {
  const shellOnly = makePage([shellLinks]);
  click(shellOnly, link("https://example.com/", "_blank"));
  click(shellOnly, link("https://example.com/"), { ctrlKey: true });
  assert.deepEqual(shellOnly.calls, shellOpen("https://example.com/"));

  const openerOnly = makePage([openerLinks]);
  click(openerOnly, link("https://example.com/"), { shiftKey: true });
  click(openerOnly, link("https://example.com/", "_blank"), { altKey: true });
  assert.deepEqual(openerOnly.calls, openerOpen("https://example.com/"));
});

test("a refused open is reported to the console, not thrown at the page", async () => {
  const page = makePage(bothLinkScripts, { answer: () => Promise.reject("not allowed") });
  click(page, link("https://example.com/", "_blank"));
  await new Promise((resume) => setImmediate(resume));
  assert.deepEqual(page.errors, ["not allowed"]);
});

test("without the page API the scripts change nothing", () => {
  const page = makePage([...bothLinkScripts, script("dialog_window")], { bridge: false });
  assert.equal(page.document.listeners.length + page.window.listeners.length, 0);
  assert.equal(page.window.alert, "native alert");
  assert.equal(page.window.confirm, "native confirm");
});

test("alert and confirm become the message dialog and answer asynchronously", async () => {
  const answers = [true, true, false];
  const page = makePage([script("dialog_window")], { answer: () => answers.shift() });
  assert.equal(await page.window.alert("Saved"), undefined);
  assert.equal(await page.window.confirm("Delete?"), true);
  assert.equal(await page.window.confirm(), false);
  assert.deepEqual(page.calls, [
    { command: "plugin:dialog|message", args: { message: "Saved" } },
    { command: "plugin:dialog|message", args: { message: "Delete?", okButtonLabel: "OK", cancelButtonLabel: "Cancel" } },
    { command: "plugin:dialog|message", args: { message: "", okButtonLabel: "OK", cancelButtonLabel: "Cancel" } },
  ]);
});

test("a confirm whose dialog cannot be shown answers false; a failed alert still settles", async () => {
  const page = makePage([script("dialog_window")], { answer: () => Promise.reject("no dialog") });
  assert.equal(await page.window.confirm("Go?"), false);
  assert.equal(await page.window.alert("Hi"), undefined);
  assert.deepEqual(page.errors, ["no dialog", "no dialog"]);
});

test("the os values given at registration are what the namespace answers", () => {
  const values = { eol: "\n", os_type: "linux", platform: "linux", family: "unix", version: "6.1.0-18-amd64", arch: "x86_64", exe_extension: "" };
  const filled = script("os_values").replace('"@WEFT_OS_VALUES@"', JSON.stringify(values));
  const page = makePage([pageApi("os"), filled]);
  const os = page.window.__WEFT__.os;
  assert.deepEqual(
    [os.eol(), os.type(), os.platform(), os.family(), os.version(), os.arch(), os.exeExtension()],
    ["\n", "linux", "linux", "unix", "6.1.0-18-amd64", "x86_64", ""]);
  assert.ok(Object.isFrozen(page.window.__WEFT_OS_PLUGIN_INTERNALS__));
  assert.equal(makePage([filled], { bridge: false }).window.__WEFT_OS_PLUGIN_INTERNALS__, undefined);
});

test("the notification namespace is told the platform", () => {
  const filled = script("notification_platform").replace('"@WEFT_PLATFORM@"', JSON.stringify("linux"));
  const page = makePage([pageApi("notification"), filled]);
  assert.equal(page.window.__WEFT__.notification.platform, "linux");
});

test("the fs namespace sends bytes as bytes: small ones under the bridge's marker, large ones beside the message, never as a list of numbers", async () => {
  const posted = [];
  const beside = [];
  const context = {
    btoa,
    URL,
    __WEFT_IPC__: {
      post(message, bytes) {
        posted.push(JSON.parse(message));
        beside.push(bytes);
        return Promise.resolve('{"ok":true,"value":null}');
      },
    },
  };
  context.window = context;
  vm.createContext(context);
  vm.runInContext(pageApi("bridge").replace('"@WEFT_METADATA@"', "{}"), context);
  vm.runInContext(pageApi("core"), context);
  vm.runInContext(pageApi("fs"), context);
  const { fs } = context.__WEFT__;
  const bytes = vm.runInContext("new Uint8Array([1, 2, 255, 0])", context);
  await fs.writeFile("/home/u/Downloads/a", bytes);
  await fs.writeFile("/home/u/Downloads/b", [1, 2, 255, 0]);
  await fs.writeFile("/home/u/Downloads/c", bytes.subarray(2).buffer.slice(2));
  assert.deepEqual(posted.map((message) => message.args.data), [
    { $weft_bytes: "AQL/AA==" },
    { $weft_bytes: "AQL/AA==" },
    { $weft_bytes: "/wA=" },
  ]);
  assert.throws(() => fs.writeFile("/home/u/Downloads/d", "text"), /expected a Uint8Array/);
  // Large bytes go beside the message, as they are, and the arguments keep only the rest.
  const large = vm.runInContext("new Uint8Array(100000).fill(7)", context);
  await fs.writeFile("/home/u/Downloads/e", large, { append: true });
  assert.deepEqual(posted.at(-1), { cmd: "plugin:fs|write_file", args: { path: "/home/u/Downloads/e", options: { append: true } } });
  assert.equal(beside.at(-1).byteLength, 100000);
  assert.equal(beside.slice(0, 3).every((bytes) => bytes === undefined), true);
});
