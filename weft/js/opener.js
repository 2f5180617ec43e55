// The opener facility's namespace: addresses and files handed to the system's handlers.
(function () {
  'use strict';
  const weft = window.__WEFT__;
  if (!weft) return;
  const invoke = (cmd, args = {}) => weft.core.invoke('plugin:opener|' + cmd, args);
  weft.opener = {
    openUrl: (url, openWith) => invoke('open_url', { url: String(url), with: openWith }),
    openPath: (path, openWith) => invoke('open_path', { path: String(path), with: openWith }),
    revealItemInDir: (path) => invoke('reveal_item_in_dir', { paths: [].concat(path).map(String) }),
  };
})();
