// The file-system facility's namespace, limited by the scopes the application grants.
(function () {
  'use strict';
  const weft = window.__WEFT__;
  if (!weft) return;
  const invoke = (cmd, args = {}) => weft.core.invoke('plugin:fs|' + cmd, args);
  const withPath = (cmd) => (path, options = {}) => invoke(cmd, { path: String(path), options: options });
  weft.fs = {
    BaseDirectory: weft.path.BaseDirectory,
    readFile: withPath('read_file'),
    readTextFile: withPath('read_text_file'),
    readDir: withPath('read_dir'),
    exists: withPath('exists'),
    stat: withPath('stat'),
    lstat: withPath('lstat'),
    mkdir: withPath('mkdir'),
    remove: withPath('remove'),
    writeFile: (path, data, options = {}) => invoke('write_file', { path: String(path), data: Array.from(data), options: options }),
    writeTextFile: (path, data, options = {}) => invoke('write_text_file', { path: String(path), data: String(data), options: options }),
    copyFile: (from, to, options = {}) => invoke('copy_file', { fromPath: String(from), toPath: String(to), options: options }),
    rename: (from, to, options = {}) => invoke('rename', { oldPath: String(from), newPath: String(to), options: options }),
    truncate: (path, len, options = {}) => invoke('truncate', { path: String(path), len: len, options: options }),
    watch: (paths, handler, options = {}) => {
      const onEvent = weft.core.transformCallback(handler);
      return invoke('watch', { paths: [].concat(paths).map(String), options: options, onEvent: onEvent })
        .then((rid) => () => invoke('unwatch', { rid: rid }));
    },
  };
})();
