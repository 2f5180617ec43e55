// The page's half of the page bridge, in the top frame's own script world:
// window.__WEFT_IPC__.post(text[, bytes]) hands a message text, and the Uint8Array that goes
// beside it, to the native side and resolves with the reply text, or with a Uint8Array for a
// call answered with bytes (or rejects when the message could not be delivered).
(function () {
  "use strict";
  if (window.__WEFT_IPC__) return;
  var pending = new Map();
  var nextId = 1;
  var stringify = JSON.stringify;
  var dispatch = window.dispatchEvent.bind(window);
  var Custom = window.CustomEvent;

  // The engine's own decoder where it has one; taken before the page's scripts run.
  var decodeText = window.atob;
  var fromBase64 =
    typeof Uint8Array.fromBase64 === "function"
      ? Uint8Array.fromBase64.bind(Uint8Array)
      : function (text) {
          var binary = decodeText(text);
          var bytes = new Uint8Array(binary.length);
          for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
          return bytes;
        };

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
        // "=<id> <base64>" is an answer of bytes, "<id> <text>" one of text.
        var bytes = detail.charAt(0) === "=";
        var space = detail.indexOf(" ");
        call = settle(Number(detail.slice(bytes ? 1 : 0, space)));
        if (!call) return;
        var text = detail.slice(space + 1);
        call.resolve(bytes ? fromBase64(text) : text);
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
  function post(message, bytes) {
    return new Promise(function (resolve, reject) {
      var body = typeof message === "string" ? message : stringify(message);
      var id = nextId++;
      pending.set(id, { resolve: resolve, reject: reject });
      // Bytes go as an object, which the engine copies to the other world, buffer and all: a view
      // of part of a larger buffer goes as a copy of just its part.
      if (bytes !== undefined && (bytes.byteOffset !== 0 || bytes.byteLength !== bytes.buffer.byteLength)) {
        bytes = bytes.slice();
      }
      // A text goes as it is.
      var detail = bytes === undefined ? id + " " + body : { id: id, message: body, bytes: bytes };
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
