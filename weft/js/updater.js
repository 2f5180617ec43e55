// The update facility's namespace: checking for, downloading and installing a signed release.
(function () {
  'use strict';
  const weft = window.__WEFT__;
  if (!weft) return;
  const invoke = (cmd, args = {}) => weft.core.invoke('plugin:updater|' + cmd, args);
  class Update {
    constructor(metadata) { Object.assign(this, metadata); }
    download(onEvent) {
      const channel = weft.core.transformCallback(onEvent);
      return invoke('download', { onEvent: channel, rid: this.rid });
    }
    install() { return invoke('install', { rid: this.rid }); }
    close() { return weft.core.invoke('plugin:resources|close', { rid: this.rid }); }
    downloadAndInstall(onEvent) {
      const channel = weft.core.transformCallback(onEvent);
      return invoke('download_and_install', { onEvent: channel, rid: this.rid });
    }
  }
  weft.updater = {
    Update: Update,
    check: async (options = {}) => {
      const metadata = await invoke('check', options);
      return metadata ? new Update(metadata) : null;
    },
  };
})();
