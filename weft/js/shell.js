// The shell facility's namespace: web, mail and telephone addresses opened by the system.
(function () {
  'use strict';
  const weft = window.__WEFT__;
  if (!weft) return;
  weft.shell = {
    open: (path, openWith) => weft.core.invoke('plugin:shell|open', { path: String(path), with: openWith }),
  };
})();
