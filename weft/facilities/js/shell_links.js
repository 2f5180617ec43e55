// Links that open in a new browsing context and name a web, mail or telephone address go to the
// system's handler instead of a new web view. Listening on the window, the last stop of a click,
// lets the page and the opener facility (listening on the document) handle it first; a click
// they have handled is left alone, so one click opens one address.
(function () {
  'use strict';
  const weft = window.__WEFT__;
  if (!weft) return;
  const openedPrefixes = ['http://', 'https://', 'mailto:', 'tel:'];

  function linkOf(node) {
    for (; node; node = node.parentNode) {
      if (node.localName === 'a' && typeof node.href === 'string') return node;
    }
    return null;
  }

  window.addEventListener('click', (event) => {
    if (event.defaultPrevented) return;
    const link = linkOf(event.target);
    if (!link || link.target !== '_blank') return;
    if (!openedPrefixes.some((prefix) => link.href.startsWith(prefix))) return;
    event.preventDefault();
    weft.core.invoke('plugin:shell|open', { path: link.href }).catch((error) => console.error(error));
  });
})();
