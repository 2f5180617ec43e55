// The page's half of the page bridge, in the top frame's own script world:
// window.__WEFT_IPC__.post(text) hands a message text to the native side and resolves with the
// reply text (or rejects when the message could not be delivered).
(function () {
  "use strict";
  if (window.__WEFT_IPC__) return;
  var pending = new Map();
  var nextId = 1;
  var parse = JSON.parse;
  var stringify = JSON.stringify;
  var dispatch = window.dispatchEvent.bind(window);
  var Custom = window.CustomEvent;

  window.addEventListener(
    "weft:ipc-reply",
    function (event) {
      var reply;
      try {
        reply = parse(event.detail);
      } catch (ignored) {
        return;
      }
      var call = reply && pending.get(reply.id);
      if (!call) return;
      pending.delete(reply.id);
      if (reply.ok) call.resolve(reply.reply);
      else call.reject(new Error(reply.error));
    },
    true
  );

  // A message that cannot be made into text (too deeply nested for the engine's stack, say)
  // rejects the call, as everything that goes wrong here does; nothing is left pending.
  function post(message) {
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      var body = typeof message === "string" ? message : stringify(message);
      var detail = stringify({ id: id, body: body });
      pending.set(id, { resolve: resolve, reject: reject });
      dispatch(new Custom("weft:ipc-request", { detail: detail }));
    });
  }

  Object.defineProperty(window, "__WEFT_IPC__", {
    value: Object.freeze({ post: post }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
