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

  // Bytes up to this size travel inside the message, as base64 under a marker the native side
  // recognises, which costs less than a transfer of their own; larger ones travel beside the
  // message as bytes, handed to the transport as they are.
  const inlineBytesLimit = 64 * 1024;

  function asBytes(data) {
    if (data instanceof ArrayBuffer) return new Uint8Array(data);
    return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  }
  function bytesValue(data) {
    return { $weft_bytes: toBase64(asBytes(data)) };
  }

  // A call answered with bytes resolves to them, a Uint8Array; every other reply is JSON text.
  function fromReply(replyText) {
    if (ArrayBuffer.isView(replyText)) return replyText;
    const reply = typeof replyText === 'string' ? JSON.parse(replyText) : replyText;
    if (reply && reply.ok === true) return reply.value;
    throw reply ? reply.error : 'no reply from the native side';
  }

  // Plain functions handing on the transport's promise, not async ones: each async layer would
  // add its own promise and turns of the job queue to every call.
  function send(cmd, args, bytes) {
    const ipc = window.__WEFT_IPC__;
    if (!ipc || typeof ipc.post !== 'function') return Promise.reject('the native bridge is not available');
    let message;
    try {
      message = JSON.stringify(args === undefined ? { cmd: cmd } : { cmd: cmd, args: args });
    } catch (error) {
      // Arguments nested too deeply for the engine's stack, cyclic ones or BigInts.
      return Promise.reject('invalid IPC message: ' + String((error && error.message) || error));
    }
    return (bytes ? ipc.post(message, bytes) : ipc.post(message)).then(fromReply);
  }

  // Whatever goes wrong on the way rejects the call, as it would in an async function.
  function invoke(cmd, args, options) {
    try {
      if (mockHandler) return Promise.resolve(mockHandler(cmd, args, options));
      if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
        const bytes = asBytes(args);
        if (bytes.byteLength > inlineBytesLimit) return send(cmd, undefined, bytes);
        return send(cmd, bytesValue(bytes));
      }
      return send(cmd, args === undefined ? {} : args);
    } catch (error) {
      return Promise.reject(error);
    }
  }

  // A call whose argument `key` is bytes (a Uint8Array or an ArrayBuffer): small ones go in the
  // arguments, large ones beside them, where the command finds them when the key is absent.
  function invokeWithBytes(cmd, args, key, data) {
    try {
      const bytes = asBytes(data);
      if (mockHandler || bytes.byteLength <= inlineBytesLimit) {
        const withBytes = Object.assign({}, args);
        withBytes[key] = bytesValue(bytes);
        return mockHandler ? Promise.resolve(mockHandler(cmd, withBytes)) : send(cmd, withBytes);
      }
      return send(cmd, args, bytes);
    } catch (error) {
      return Promise.reject(error);
    }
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
      invokeWithBytes: invokeWithBytes,
      metadata: Object.freeze(metadata),
    }),
  });
})();
