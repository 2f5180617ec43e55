// The page's half of the page bridge, in the top frame's own script world:
// window.__WEFT_IPC__.post(text) hands a message text to the native side and resolves with the
// reply text, or with a Uint8Array for a call answered with bytes (or rejects when the message
// could not be delivered).
(function () {
  "use strict";
  if (window.__WEFT_IPC__) return;
  var pending = new Map();
  var nextId = 1;
  var stringify = JSON.stringify;
  var dispatch = window.dispatchEvent.bind(window);
  var Custom = window.CustomEvent;

  function settle(id) {
    var call = pending.get(id);
    if (call) pending.delete(id);
    return call;
  }

  window.addEventListener(
    "weft:ipc-reply",
    function (event) {
      var detail = event.detail;
      var call;
      if (typeof detail === "string") {
        var space = detail.indexOf(" ");
        call = settle(Number(detail.slice(0, space)));
        if (call) call.resolve(detail.slice(space + 1));
        return;
      }
      if (typeof detail !== "object" || detail === null) return;
      call = settle(detail.id);
      if (!call) return;
      if (typeof detail.error === "string") call.reject(new Error(detail.error));
      else call.resolve(detail.bytes);
    },
    true
  );

  // A message that cannot be made into text (too deeply nested for the engine's stack, say)
  // rejects the call, as everything that goes wrong here does; nothing is left pending.
  function post(message) {
    return new Promise(function (resolve, reject) {
      var body = typeof message === "string" ? message : stringify(message);
      var id = nextId++;
      pending.set(id, { resolve: resolve, reject: reject });
      dispatch(new Custom("weft:ipc-request", { detail: id + " " + body }));
    });
  }

  Object.defineProperty(window, "__WEFT_IPC__", {
    value: Object.freeze({ post: post }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
