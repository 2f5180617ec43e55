// The file-system facility's namespace, limited by the fs scope. Bytes travel as bytes: the page
// receives a Uint8Array, and what it sends (Uint8Array, ArrayBuffer or array) goes as the
// bridge's bytes, never as a list of numbers.
(function () {
  'use strict';
  const weft = window.__WEFT__;
  if (!weft) return;
  const invoke = (cmd, args = {}) => weft.core.invoke('plugin:fs|' + cmd, args);

  const invokeWithBytes = window.__WEFT_INTERNALS__.invokeWithBytes;
  function bytesArg(data) {
    if (data instanceof ArrayBuffer || ArrayBuffer.isView(data)) return data;
    if (Array.isArray(data)) return Uint8Array.from(data);
    throw new TypeError('expected a Uint8Array, an ArrayBuffer or an array of bytes');
  }
  // The bytes go as the argument "data".
  const withData = (cmd, args, data) => invokeWithBytes('plugin:fs|' + cmd, args, 'data', bytesArg(data));
  // A path as text; a file: URL names its path.
  function pathArg(path) {
    if (path instanceof URL) {
      if (path.protocol !== 'file:') throw new TypeError('only file: URLs name paths');
      return decodeURIComponent(path.pathname);
    }
    return String(path);
  }
  const withPath = (cmd) => (path, options = {}) => invoke(cmd, { path: pathArg(path), options: options });

  const SeekMode = Object.freeze({ Start: 0, Current: 1, End: 2 });

  class FileHandle {
    constructor(rid) { this.rid = rid; }
    // Fills `buffer` from the file; the number of bytes read, or null at the end.
    async read(buffer) {
      const bytes = await invoke('read', { rid: this.rid, len: buffer.byteLength });
      if (bytes.length === 0) return null;
      buffer.set(bytes);
      return bytes.length;
    }
    write(data) { return withData('write', { rid: this.rid }, data); }
    seek(offset, whence) { return invoke('seek', { rid: this.rid, offset: offset, whence: whence }); }
    stat() { return invoke('fstat', { rid: this.rid }); }
    truncate(len) { return invoke('ftruncate', { rid: this.rid, len: len }); }
    close() { return weft.core.invoke('plugin:resources|close', { rid: this.rid }); }
  }

  async function readTextFileLines(path, options = {}) {
    const rid = await invoke('read_text_file_lines', { path: pathArg(path), options: options });
    return {
      async *[Symbol.asyncIterator]() {
        try {
          for (;;) {
            const next = await invoke('read_text_file_lines_next', { rid: rid });
            for (const line of next.lines) yield line;
            if (next.done) return;
          }
        } finally {
          weft.core.invoke('plugin:resources|close', { rid: rid }).catch(() => {});
        }
      },
    };
  }

  async function startWatch(paths, handler, options) {
    const onEvent = weft.core.transformCallback(handler);
    const list = [].concat(paths).map(pathArg);
    const rid = await invoke('watch', { paths: list, options: options, onEvent: onEvent });
    return () => {
      window.__WEFT_INTERNALS__.unregisterCallback(onEvent);
      return invoke('unwatch', { rid: rid });
    };
  }

  weft.fs = {
    BaseDirectory: weft.path.BaseDirectory,
    SeekMode: SeekMode,
    FileHandle: FileHandle,
    readFile: withPath('read_file'),
    readTextFile: withPath('read_text_file'),
    readTextFileLines: readTextFileLines,
    readDir: withPath('read_dir'),
    exists: withPath('exists'),
    stat: withPath('stat'),
    lstat: withPath('lstat'),
    mkdir: withPath('mkdir'),
    remove: withPath('remove'),
    truncate: (path, len, options = {}) => invoke('truncate', { path: pathArg(path), len: len, options: options }),
    writeFile: (path, data, options = {}) => withData('write_file', { path: pathArg(path), options: options }, data),
    writeTextFile: (path, data, options = {}) => invoke('write_text_file', { path: pathArg(path), data: String(data), options: options }),
    copyFile: (from, to, options = {}) => invoke('copy_file', { fromPath: pathArg(from), toPath: pathArg(to), options: options }),
    rename: (from, to, options = {}) => invoke('rename', { oldPath: pathArg(from), newPath: pathArg(to), options: options }),
    open: async (path, options = {}) => new FileHandle(await invoke('open', { path: pathArg(path), options: options })),
    create: async (path, options = {}) => new FileHandle(await invoke('create', { path: pathArg(path), options: options })),
    // Changes gathered until none came for `delayMs` (2000 by default), then delivered.
    watch: (paths, handler, options = {}) => startWatch(paths, handler, Object.assign({ delayMs: 2000 }, options)),
    // Every change as the system reports it.
    watchImmediate: (paths, handler, options = {}) => startWatch(paths, handler, options),
  };
})();
