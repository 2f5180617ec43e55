// This system's constant values, read once when the facility was registered; the "os" namespace
// answers them without a round trip.
(function () {
  'use strict';
  if (!window.__WEFT__) return;
  Object.defineProperty(window, '__WEFT_OS_PLUGIN_INTERNALS__', {value: Object.freeze("@WEFT_OS_VALUES@")});
})();
