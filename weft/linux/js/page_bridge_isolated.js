// The page bridge's native half. It runs in the top frame only, in a script world of its own
// that the page's scripts cannot reach, so only it can post to the message handler and only it
// knows the invoke key, which goes with every message. With each message goes the address of
// the document it came from, as this world sees it: the native side accepts a message only while
// that is still the web view's address, so a page that is being replaced cannot speak in the
// name of its successor.
// The page's half (page_bridge_main.js) talks to this one through DOM events on the window. A
// text detail passes between script worlds as it is, so requests and text replies are texts:
// "<id> <message text>" and "<id> <reply text>" (or "=<id> <base64 of the bytes>" for bytes
// answered to a script message), and the message text is not parsed here. Bytes (a Uint8Array)
// and failures go as objects, {id, message, bytes}, {id, bytes} and {id, error}, which the
// engine copies across.
// A script message is one text: the key, the address and the message text joined by line
// breaks, which neither the key nor a serialised address holds (a space it may: a data: address
// keeps its own). One text is all the native side reads.
// A script message carries no bytes (the engine turns a typed array into an object of numbered
// fields), so a message with bytes goes as a request to the bridge's own address instead: the
// bytes are its body, the key, the message text and the page's address go in its headers. Nor
// does a reply carry bytes, so a large bytes answer comes as a one-time address, {fetch}, that
// this world fetches; smaller ones come as base64, {base64}. A large reply text comes as a token
// and a count of pieces, {pieces, count}, which this world asks for one message at a time.
(function () {
  "use strict";
  var key = "__WEFT_INVOKE_KEY__";
  var keyed = key + "\n";
  var handler = window.webkit.messageHandlers.weft;
  var pieceHandler = window.webkit.messageHandlers.weftPiece;
  var dispatch = window.dispatchEvent.bind(window);
  var Custom = window.CustomEvent;
  var send = window.fetch.bind(window);
  var encode = window.encodeURIComponent;
  var bytesEndpoint = "__WEFT_BYTES_ENDPOINT__";
  var Bytes = window.Uint8Array;

  function reason(error) {
    return String((error && error.message) || error);
  }

  function reply(detail) {
    dispatch(new Custom("weft:ipc-reply", { detail: detail }));
  }

  // A response of the shell's own scheme answers call `id`: bytes go on as a Uint8Array, a text
  // as a text reply.
  function answerFrom(id, responded) {
    responded
      .then(function (response) {
        if (!response.ok) throw new Error(response.statusText);
        if (response.headers.get("Content-Type") === "application/octet-stream") {
          return response.arrayBuffer().then(function (buffer) {
            reply({ id: id, bytes: new Bytes(buffer) });
          });
        }
        return response.text().then(function (answer) {
          reply(id + " " + answer);
        });
      })
      .catch(function (error) {
        reply({ id: id, error: reason(error) });
      });
  }

  // A large reply text is asked for a piece at a time, and goes on whole as a text reply does,
  // joined once with the id before it.
  function takePieces(id, token, count) {
    var pieces = [id + " "];
    function next() {
      if (pieces.length === count + 1) return reply(pieces.join(""));
      pieceHandler.postMessage(token).then(
        function (piece) {
          pieces.push(piece);
          next();
        },
        function (error) {
          reply({ id: Number(id), error: reason(error) });
        }
      );
    }
    next();
  }

  function postText(id, text) {
    handler.postMessage(keyed + location.href + "\n" + text).then(
      function (answer) {
        // A text passes to the other world as it is, so bytes go on as their base64, which the
        // page's half decodes there.
        if (typeof answer === "string") reply(id + " " + answer);
        else if (typeof answer.fetch === "string") answerFrom(Number(id), send(answer.fetch, { cache: "no-store" }));
        else if (typeof answer.pieces === "string") takePieces(id, answer.pieces, answer.count);
        else reply("=" + id + " " + answer.base64);
      },
      function (error) {
        reply({ id: Number(id), error: reason(error) });
      }
    );
  }

  function postBytes(id, text, bytes) {
    var headers = { "X-Weft-Key": key, "X-Weft-Message": encode(text), "X-Weft-Page": encode(location.href) };
    answerFrom(id, send(bytesEndpoint, { method: "POST", body: bytes, headers: headers, cache: "no-store" }));
  }

  window.addEventListener(
    "weft:ipc-request",
    function (event) {
      var request = event.detail;
      if (typeof request === "object" && request !== null) {
        if (typeof request.id !== "number" || typeof request.message !== "string") return;
        if (request.message.charAt(0) !== "{" || !(request.bytes instanceof Bytes)) {
          reply({ id: request.id, error: "invalid IPC message: not a JSON object with bytes" });
          return;
        }
        postBytes(request.id, request.message, request.bytes);
        return;
      }
      if (typeof request !== "string") return;
      var space = request.indexOf(" ");
      if (space < 1) return;
      var id = request.slice(0, space);
      if (request.charAt(space + 1) !== "{") {
        reply({ id: Number(id), error: "invalid IPC message: not a JSON object" });
        return;
      }
      postText(id, request.slice(space + 1));
    },
    true
  );
})();
