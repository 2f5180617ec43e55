// The deep-link facility's namespace: the link the program was started with, and new ones.
(function () {
  'use strict';
  const weft = window.__WEFT__;
  if (!weft) return;
  weft.deepLink = {
    getCurrent: () => weft.core.invoke('plugin:deep-link|get_current'),
    onOpenUrl: (handler) => weft.event.listen('deep-link://new-url', (event) => handler(event.payload)),
  };
})();
