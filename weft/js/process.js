// The process facility's namespace: ending and restarting the program.
(function () {
  'use strict';
  const weft = window.__WEFT__;
  if (!weft) return;
  weft.process = {
    exit: (code = 0) => weft.core.invoke('plugin:process|exit', { code: code }),
    relaunch: () => weft.core.invoke('plugin:process|restart'),
  };
})();
