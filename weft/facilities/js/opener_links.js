// A primary-button click on a web, mail or telephone link that would open a new browsing context
// (target "_blank", or Ctrl or Shift held) goes to the system's handler instead. Meta and Alt
// clicks and clicks the page has already handled keep their usual meaning.
(function () {
  'use strict';
  const weft = window.__WEFT__;
  if (!weft) return;
  const openedProtocols = ['http:', 'https:', 'mailto:', 'tel:'];

  function linkOf(node) {
    for (; node; node = node.parentNode) {
      if (node.localName === 'a' && typeof node.href === 'string') return node;
    }
    return null;
  }

  document.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = linkOf(event.target);
    if (!link) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    if (!openedProtocols.includes(link.protocol)) return;
    event.preventDefault();
    weft.core.invoke('plugin:opener|open_url', { url: link.href }).catch((error) => console.error(error));
  });
})();
