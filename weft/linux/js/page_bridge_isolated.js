// The page bridge's native half. It runs in the top frame only, in a script world of its own
// that the page's scripts cannot reach, so only it can post to the message handler and only it
// knows the invoke key, which it puts into every message (whatever key the page wrote there).
// With each message goes the address of the document it came from, as this world sees it: the
// native side accepts a message only while that is still the web view's address, so a page that
// is being replaced cannot speak in the name of its successor.
// The page's half (page_bridge_main.js) talks to this one through DOM events on the window,
// whose payloads are JSON texts: texts pass between script worlds unchanged.
(function () {
  "use strict";
  var invokeKey = "__WEFT_INVOKE_KEY__";
  var handler = window.webkit.messageHandlers.weft;
  var parse = JSON.parse;
  var stringify = JSON.stringify;

  function reason(error) {
    return String((error && error.message) || error);
  }

  // A reply too big to be put into text still answers the call, with why it could not.
  function answer(id, fields) {
    fields.id = id;
    var detail;
    try {
      detail = stringify(fields);
    } catch (error) {
      detail = stringify({ id: id, ok: false, error: "the reply could not be handed to the page: " + reason(error) });
    }
    window.dispatchEvent(new CustomEvent("weft:ipc-reply", { detail: detail }));
  }

  function keyed(body) {
    var message = parse(body);
    if (typeof message !== "object" || message === null || Array.isArray(message)) {
      throw new Error("invalid IPC message: not a JSON object");
    }
    message.key = invokeKey;
    return stringify(message);
  }

  window.addEventListener(
    "weft:ipc-request",
    function (event) {
      var request;
      try {
        request = parse(event.detail);
      } catch (ignored) {
        return;
      }
      if (typeof request !== "object" || request === null || typeof request.body !== "string") return;
      var id = request.id;
      var body;
      try {
        body = keyed(request.body);
      } catch (error) {
        answer(id, { ok: false, error: reason(error) });
        return;
      }
      handler.postMessage({ url: location.href, body: body }).then(
        function (reply) {
          answer(id, { ok: true, reply: String(reply) });
        },
        function (error) {
          answer(id, { ok: false, error: reason(error) });
        }
      );
    },
    true
  );
})();
