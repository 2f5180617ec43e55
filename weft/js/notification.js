// The notification facility's namespace: desktop notifications and their permission.
(function () {
  'use strict';
  const weft = window.__WEFT__;
  if (!weft) return;
  const invoke = (cmd, args = {}) => weft.core.invoke('plugin:notification|' + cmd, args);
  const asOptions = (options) => (typeof options === 'string' ? { title: options } : options);
  weft.notification = {
    isPermissionGranted: () => invoke('is_permission_granted'),
    requestPermission: () => invoke('request_permission'),
    sendNotification: (options) => invoke('notify', { options: asOptions(options) }),
    removeAllActive: () => invoke('remove_active'),
    cancelAll: () => invoke('cancel_all'),
  };
})();
