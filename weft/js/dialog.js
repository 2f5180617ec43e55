// The dialog facility's namespace: file and message dialogs.
(function () {
  'use strict';
  const weft = window.__WEFT__;
  if (!weft) return;
  const invoke = (cmd, args = {}) => weft.core.invoke('plugin:dialog|' + cmd, args);
  const messageOptions = (options) => (typeof options === 'string' ? { title: options } : options || {});
  weft.dialog = {
    open: (options = {}) => invoke('open', { options: options }),
    save: (options = {}) => invoke('save', { options: options }),
    message: (message, options) => {
      const opts = messageOptions(options);
      return invoke('message', { message: String(message), title: opts.title, kind: opts.kind, okButtonLabel: opts.okLabel });
    },
    // Both answer true when the accepting button was chosen.
    ask: (message, options) => {
      const opts = messageOptions(options);
      return invoke('message', {
        message: String(message), title: opts.title, kind: opts.kind,
        okButtonLabel: opts.okLabel || 'Yes', cancelButtonLabel: opts.cancelLabel || 'No',
      });
    },
    confirm: (message, options) => {
      const opts = messageOptions(options);
      return invoke('message', {
        message: String(message), title: opts.title, kind: opts.kind,
        okButtonLabel: opts.okLabel || 'OK', cancelButtonLabel: opts.cancelLabel || 'Cancel',
      });
    },
  };
})();
