// The notification facility's namespace: desktop notifications and their permission.
(function () {
  'use strict';
  const weft = window.__WEFT__;
  if (!weft) return;
  const invoke = (cmd, args = {}) => weft.core.invoke('plugin:notification|' + cmd, args);
  const asOptions = (options) => (typeof options === 'string' ? { title: options } : options);
  // The listener is the page's until it calls unregister (or the page goes).
  async function listen(event, handler) {
    const callback = weft.core.transformCallback(handler);
    const rid = await invoke('register_listener', { event: event, handler: callback });
    return { unregister: () => weft.core.invoke('plugin:resources|close', { rid: rid }) };
  }
  weft.notification = {
    isPermissionGranted: () => invoke('is_permission_granted'),
    requestPermission: () => invoke('request_permission'),
    sendNotification: (options) => invoke('notify', { options: asOptions(options) }),
    registerActionTypes: (types) => invoke('register_action_types', { types: types }),
    active: () => invoke('get_active'),
    removeActive: (notifications) => invoke('remove_active', { notifications: notifications }),
    removeAllActive: () => invoke('remove_active'),
    pending: () => invoke('get_pending'),
    cancel: (ids) => invoke('cancel', { notifications: ids }),
    cancelAll: () => invoke('cancel'),
    createChannel: (channel) => invoke('create_channel', channel),
    removeChannel: (id) => invoke('delete_channel', { id: id }),
    channels: () => invoke('list_channels'),
    onAction: (handler) => listen('actionPerformed', handler),
    onClosed: (handler) => listen('closed', handler),
  };
})();
