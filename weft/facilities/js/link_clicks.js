// Clicks on links that would open a new browsing context go to a facility's command instead,
// which hands the address to the system's handler. The facility fills in its rule:
//   on        "document" or "window": listening on the window, a click's last stop, lets the
//             page and document listeners handle it first; a click already handled is left alone
//   command   the page command, and `key` the argument that carries the address
//   protocols the address kinds sent, by URL protocol
//   modifiers true: only primary-button clicks with neither Meta nor Alt held, and Ctrl or Shift
//             also asks for a new context; false: only a "_blank" target does
(function () {
  'use strict';
  const weft = window.__WEFT__;
  if (!weft) return;
  const rule = "@RULE@";

  function linkOf(node) {
    for (; node; node = node.parentNode) {
      if (node.localName === 'a' && typeof node.href === 'string') return node;
    }
    return null;
  }

  function opensNewContext(event, link) {
    if (!rule.modifiers) return link.target === '_blank';
    if (event.button !== 0 || event.metaKey || event.altKey) return false;
    return link.target === '_blank' || event.ctrlKey || event.shiftKey;
  }

  (rule.on === 'window' ? window : document).addEventListener('click', (event) => {
    if (event.defaultPrevented) return;
    const link = linkOf(event.target);
    if (!link || !opensNewContext(event, link) || !rule.protocols.includes(link.protocol)) return;
    event.preventDefault();
    weft.core.invoke(rule.command, { [rule.key]: link.href }).catch((error) => console.error(error));
  });
})();
