// The notification namespace learns the platform it runs on.
(function () {
  'use strict';
  const weft = window.__WEFT__;
  if (!weft || !weft.notification) return;
  Object.defineProperty(weft.notification, 'platform', {value: "@WEFT_PLATFORM@", enumerable: true});
})();
