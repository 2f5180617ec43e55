// The page bridge's native half. It runs in the top frame only, in a script world of its own
// that the page's scripts cannot reach, so only it can post to the message handler and only it
// knows the invoke key, which it puts into every message. With each message goes the address of
// the document it came from, as this world sees it: the native side accepts a message only while
// that is still the web view's address, so a page that is being replaced cannot speak in the
// name of its successor.
// The page's half (page_bridge_main.js) talks to this one through DOM events on the window. A
// text detail passes between script worlds as it is, so requests and text replies are texts:
// "<id> <message text>" and "<id> <reply text>", and the message text is not parsed here. Bytes
// (a Uint8Array) and failures go as objects, {id, bytes} and {id, error}, which the engine
// copies across.
(function () {
  "use strict";
  // The key goes first: a "key" the page wrote into its message comes later, and the native
  // side, which keeps the last of equal names, then refuses the message as unkeyed.
  var keyed = '{"key":' + JSON.stringify("__WEFT_INVOKE_KEY__");
  var emptyObject = /^\s*}/;
  var handler = window.webkit.messageHandlers.weft;
  var dispatch = window.dispatchEvent.bind(window);
  var Custom = window.CustomEvent;

  function reason(error) {
    return String((error && error.message) || error);
  }

  // The engine's own decoder where it has one.
  var fromBase64 =
    typeof Uint8Array.fromBase64 === "function"
      ? Uint8Array.fromBase64.bind(Uint8Array)
      : function (text) {
          var binary = atob(text);
          var bytes = new Uint8Array(binary.length);
          for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
          return bytes;
        };

  function reply(detail) {
    dispatch(new Custom("weft:ipc-reply", { detail: detail }));
  }

  window.addEventListener(
    "weft:ipc-request",
    function (event) {
      var request = event.detail;
      if (typeof request !== "string") return;
      var space = request.indexOf(" ");
      if (space < 1) return;
      var id = request.slice(0, space);
      if (request.charAt(space + 1) !== "{") {
        reply({ id: Number(id), error: "invalid IPC message: not a JSON object" });
        return;
      }
      var rest = request.slice(space + 2);
      var message = keyed + (emptyObject.test(rest) ? "" : ",") + rest;
      handler.postMessage({ url: location.href, body: message }).then(
        function (answer) {
          if (typeof answer === "string") reply(id + " " + answer);
          else reply({ id: Number(id), bytes: fromBase64(answer.base64) });
        },
        function (error) {
          reply({ id: Number(id), error: reason(error) });
        }
      );
    },
    true
  );
})();
