// The operating-system facility's namespace. The constant values come with the facility's own
// page script; the locale is asked for.
(function () {
  'use strict';
  const weft = window.__WEFT__;
  if (!weft) return;
  const value = (key) => () => (window.__WEFT_OS_PLUGIN_INTERNALS__ || {})[key];
  weft.os = {
    eol: value('eol'),
    platform: value('platform'),
    family: value('family'),
    type: value('os_type'),
    version: value('version'),
    arch: value('arch'),
    exeExtension: value('exe_extension'),
    locale: () => weft.core.invoke('plugin:os|locale'),
  };
})();
