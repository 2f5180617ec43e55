// The deep-link facility's namespace: the link the program was started with, and new ones.
(function () {
  'use strict';
  const weft = window.__WEFT__;
  if (!weft) return;
  const invoke = (cmd, args = {}) => weft.core.invoke('plugin:deep-link|' + cmd, args);
  weft.deepLink = {
    getCurrent: () => invoke('get_current'),
    register: (protocol) => invoke('register', { protocol: protocol }),
    unregister: (protocol) => invoke('unregister', { protocol: protocol }),
    isRegistered: (protocol) => invoke('is_registered', { protocol: protocol }),
    onOpenUrl: (handler) => weft.event.listen('deep-link://new-url', (event) => handler(event.payload)),
  };
})();
