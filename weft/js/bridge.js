// The page's end of the command bridge, installed first in the top frame of every page: invoke,
// callbacks and the event delivery the native side calls. Messages go through the backend's
// transport, window.__WEFT_IPC__, which adds the invoke key the page never sees.
(function () {
  'use strict';
  if (window.__WEFT_INTERNALS__) return;

  const metadata = "@WEFT_METADATA@";
  const callbacks = new Map();
  let nextCallback = 1;
  let mockHandler = null;

  function transformCallback(callback, once) {
    const id = nextCallback++;
    callbacks.set(id, function (data) {
      if (once) callbacks.delete(id);
      if (typeof callback === 'function') return callback(data);
    });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) callback(data);
  }

  function toBase64(bytes) {
    if (typeof bytes.toBase64 === 'function') return bytes.toBase64();
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  // Raw bytes travel as base64 under a marker the native side recognises: as the whole body of a
  // call, or as an argument's value that a facility reads as bytes.
  function bytesValue(data) {
    if (data instanceof ArrayBuffer) return { $weft_bytes: toBase64(new Uint8Array(data)) };
    return { $weft_bytes: toBase64(new Uint8Array(data.buffer, data.byteOffset, data.byteLength)) };
  }
  function encodeArgs(args) {
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) return bytesValue(args);
    return args === undefined ? {} : args;
  }

  async function invoke(cmd, args, options) {
    if (mockHandler) return mockHandler(cmd, args, options);
    const ipc = window.__WEFT_IPC__;
    if (!ipc || typeof ipc.post !== 'function') throw 'the native bridge is not available';
    let message;
    try {
      message = JSON.stringify({ cmd: cmd, args: encodeArgs(args) });
    } catch (error) {
      // Arguments nested too deeply for the engine's stack, cyclic ones or BigInts.
      throw 'invalid IPC message: ' + String((error && error.message) || error);
    }
    const replyText = await ipc.post(message);
    // A call answered with bytes resolves to them, a Uint8Array; every other reply is JSON text.
    if (ArrayBuffer.isView(replyText)) return replyText;
    const reply = typeof replyText === 'string' ? JSON.parse(replyText) : replyText;
    if (reply && reply.ok === true) return reply.value;
    throw reply ? reply.error : 'no reply from the native side';
  }

  // The native side calls this, in the main world, once per page listener.
  function deliverEvent(delivery) {
    runCallback(delivery.handler, { event: delivery.event, id: delivery.id, payload: delivery.payload });
  }

  function setMockHandler(handler) {
    mockHandler = typeof handler === 'function' ? handler : null;
  }

  Object.defineProperty(window, '__WEFT_INTERNALS__', {
    value: Object.freeze({
      invoke: invoke,
      transformCallback: transformCallback,
      unregisterCallback: unregisterCallback,
      runCallback: runCallback,
      deliverEvent: deliverEvent,
      setMockHandler: setMockHandler,
      bytesValue: bytesValue,
      metadata: Object.freeze(metadata),
    }),
  });
})();
