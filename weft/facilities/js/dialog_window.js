// The page's alert and confirm become the native message dialog. A native dialog cannot block
// the page, so both answer with a Promise: alert's settles when the dialog closes, confirm's
// with true for OK and false for Cancel, closing, or a dialog that could not be shown.
(function () {
  'use strict';
  const weft = window.__WEFT__;
  if (!weft) return;
  const showMessage = (args) => weft.core.invoke('plugin:dialog|message', args);
  const text = (value) => (value === undefined ? '' : String(value));

  window.alert = function alert(message) {
    return showMessage({ message: text(message) }).then(
      () => undefined,
      (error) => {
        console.error(error);
      });
  };
  window.confirm = function confirm(message) {
    return showMessage({ message: text(message), okButtonLabel: 'OK', cancelButtonLabel: 'Cancel' }).then(
      (accepted) => accepted === true,
      (error) => {
        console.error(error);
        return false;
      });
  };
})();
