// The page API's window, menu, tray and image namespaces over a fake bridge: the commands they
// send, the objects they answer with, and a chosen menu item reaching its action.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import vm from "node:vm";

const coreScript = readFileSync(new URL("../../weft/js/core.js", import.meta.url), "utf8");

// answer(command, args) gives the native side's value.
function makePage(answer) {
  const calls = [];
  const callbacks = new Map();
  let next = 1;
  const context = {};
  context.window = context;
  context.__WEFT_INTERNALS__ = {
    metadata: { currentWindow: { label: "main" }, currentWebview: { label: "main" } },
    invoke(command, args) {
      calls.push({ command, args: ArrayBuffer.isView(args) ? Array.from(args) : JSON.parse(JSON.stringify(args ?? {})) });
      return Promise.resolve().then(() => answer(command, args));
    },
    transformCallback(callback) {
      callbacks.set(next, callback);
      return next++;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
  };
  vm.createContext(context);
  vm.runInContext(coreScript, context);
  const deliver = (handler, event, payload) => callbacks.get(handler)({ event, id: 1, payload });
  return { api: context.__WEFT__, calls, deliver };
}

test("window queries name the window and answer physical sizes and monitors", async () => {
  const page = makePage((command) => {
    if (command === "plugin:window|inner_size") return { width: 1600, height: 1200 };
    if (command === "plugin:window|current_monitor") {
      return { name: "M", position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 },
        workArea: { position: { x: 0, y: 0 }, size: { width: 1920, height: 1040 } }, scaleFactor: 2 };
    }
    return null;
  });
  const current = page.api.window.getCurrentWindow();
  const size = await current.innerSize();
  assert.equal(size.type, "Physical");
  assert.equal(size.toLogical(2).width, 800);
  const monitor = await current.currentMonitor();
  assert.equal(monitor.workArea.size.height, 1040);
  assert.equal(monitor.scaleFactor, 2);
  assert.deepEqual(page.calls.map((c) => c.args.label), ["main", "main"]);
});

test("a menu item's action runs when the native side reports its id", async () => {
  let rid = 10;
  const page = makePage((command, args) => {
    if (command === "plugin:menu|new") return [++rid, args.options.id ?? "made-" + rid];
    if (command === "plugin:event|listen") return 77;
    return null;
  });
  const chosen = [];
  const menu = await page.api.menu.Menu.new({ items: [{ id: "open", text: "Open", action: (id) => chosen.push(id) }] });
  assert.equal(menu.rid, 12);
  const commands = page.calls.map((c) => c.command + (c.args.kind ? ":" + c.args.kind : ""));
  assert.deepEqual(commands, ["plugin:menu|new:MenuItem", "plugin:event|listen", "plugin:menu|new:Menu"]);
  assert.deepEqual(page.calls[2].args.options.items, [11]);
  const listen = page.calls[1].args;
  assert.equal(listen.event, "weft://menu-event");
  page.deliver(listen.handler, "weft://menu-event", { id: "open" });
  page.deliver(listen.handler, "weft://menu-event", { id: "someone-else" });
  assert.deepEqual(chosen, ["open"]);
});

test("images travel as raw bytes or as their id", async () => {
  const page = makePage((command) => (command.startsWith("plugin:image|") ? 5 : command === "plugin:tray|new" ? [6, "t"] : null));
  const image = await page.api.image.Image.fromBytes(new Uint8Array([1, 2, 3]));
  assert.deepEqual(page.calls[0], { command: "plugin:image|from_bytes", args: [1, 2, 3] });
  const tray = await page.api.tray.TrayIcon.new({ id: "t", icon: image, tooltip: "Hi" });
  assert.equal(tray.id, "t");
  assert.deepEqual(page.calls[1].args, { options: { id: "t", icon: 5, tooltip: "Hi" } });
});
