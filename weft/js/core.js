// The shell's global page API: window.__WEFT__ with its namespaces, over the bridge's internals.
(function () {
  'use strict';
  const internals = window.__WEFT_INTERNALS__;
  if (!internals || window.__WEFT__) return;

  const invoke = (cmd, args = {}, options) => internals.invoke(cmd, args, options);
  const plugin = (name, cmd, args) => invoke('plugin:' + name + '|' + cmd, args);

  const core = {
    invoke: invoke,
    transformCallback: internals.transformCallback,
    isWeft: () => true,
    convertFileSrc(filePath, protocol = 'asset') {
      return protocol + '://localhost/' + encodeURIComponent(filePath);
    },
  };

  // Events: listeners are registered with the native side; it calls back with {event, id, payload}.
  const EventTargetAny = { kind: 'Any' };
  function targetOf(target) {
    if (target === undefined) return EventTargetAny;
    return typeof target === 'string' ? { kind: 'AnyLabel', label: target } : target;
  }
  async function unlisten(event, eventId) {
    await plugin('event', 'unlisten', { event: event, eventId: eventId });
  }
  // A page listener hears the events emitted to everyone, to its window or to its web view.
  async function listen(event, handler) {
    const handlerId = internals.transformCallback(handler);
    const eventId = await plugin('event', 'listen', { event: event, handler: handlerId });
    return async () => {
      internals.unregisterCallback(handlerId);
      await unlisten(event, eventId);
    };
  }
  async function once(event, handler) {
    let stop = null;
    stop = await listen(event, (received) => {
      if (stop) stop();
      handler(received);
    });
    return stop;
  }
  const event = {
    listen: listen,
    once: once,
    emit: (name, payload) => plugin('event', 'emit', { event: name, payload: payload }),
    emitTo: (target, name, payload) => plugin('event', 'emit_to', { target: targetOf(target), event: name, payload: payload }),
  };

  const app = {
    getVersion: () => plugin('app', 'version'),
    getName: () => plugin('app', 'name'),
    getWeftVersion: () => plugin('app', 'weft_version'),
    getIdentifier: () => plugin('app', 'identifier'),
    show: () => plugin('app', 'app_show'),
    hide: () => plugin('app', 'app_hide'),
    defaultWindowIcon: () => plugin('app', 'default_window_icon'),
    setTheme: (theme) => plugin('app', 'set_app_theme', { theme: theme }),
  };

  // Sizes and positions in logical (device-independent) or physical pixels.
  class LogicalSize {
    constructor(width, height) { this.type = 'Logical'; this.width = width; this.height = height; }
    toPhysical(scaleFactor) { return new PhysicalSize(this.width * scaleFactor, this.height * scaleFactor); }
  }
  class PhysicalSize {
    constructor(width, height) { this.type = 'Physical'; this.width = width; this.height = height; }
    toLogical(scaleFactor) { return new LogicalSize(this.width / scaleFactor, this.height / scaleFactor); }
  }
  class LogicalPosition {
    constructor(x, y) { this.type = 'Logical'; this.x = x; this.y = y; }
    toPhysical(scaleFactor) { return new PhysicalPosition(this.x * scaleFactor, this.y * scaleFactor); }
  }
  class PhysicalPosition {
    constructor(x, y) { this.type = 'Physical'; this.x = x; this.y = y; }
    toLogical(scaleFactor) { return new LogicalPosition(this.x / scaleFactor, this.y / scaleFactor); }
  }
  const dpi = { LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition };

  class Image {
    constructor(rid) { this.rid = rid; }
    static async new(rgba, width, height) { return new Image(await plugin('image', 'new', { rgba: rgba, width: width, height: height })); }
    static async fromBytes(bytes) { return new Image(await plugin('image', 'from_bytes', { bytes: bytes })); }
    static async fromPath(path) { return new Image(await plugin('image', 'from_path', { path: path })); }
    rgba() { return plugin('image', 'rgba', { rid: this.rid }); }
    size() { return plugin('image', 'size', { rid: this.rid }); }
  }
  const image = { Image };

  const menu = {
    new: (options = {}) => plugin('menu', 'new', { kind: 'Menu', options: options }),
    setAsAppMenu: (rid) => plugin('menu', 'set_as_app_menu', { rid: rid }),
    popup: (rid, window) => plugin('menu', 'popup', { rid: rid, window: window }),
  };

  const tray = {
    new: (options = {}) => plugin('tray', 'new', { options: options }),
    getById: (id) => plugin('tray', 'get_by_id', { id: id }),
    removeById: (id) => plugin('tray', 'remove_by_id', { id: id }),
  };

  const BaseDirectory = Object.freeze({
    Audio: 1, Cache: 2, Config: 3, Data: 4, LocalData: 5, Document: 6, Download: 7, Picture: 8,
    Public: 9, Video: 10, Resource: 11, Temp: 12, AppConfig: 13, AppData: 14, AppLocalData: 15,
    AppCache: 16, AppLog: 17, Desktop: 18, Executable: 19, Font: 20, Home: 21, Runtime: 22, Template: 23,
  });
  const dirCommand = (directory) => () => plugin('path', 'resolve_directory', { directory: directory });
  const path = {
    BaseDirectory: BaseDirectory,
    appDataDir: dirCommand(BaseDirectory.AppData),
    appConfigDir: dirCommand(BaseDirectory.AppConfig),
    appCacheDir: dirCommand(BaseDirectory.AppCache),
    homeDir: dirCommand(BaseDirectory.Home),
    pictureDir: dirCommand(BaseDirectory.Picture),
    downloadDir: dirCommand(BaseDirectory.Download),
    documentDir: dirCommand(BaseDirectory.Document),
    tempDir: dirCommand(BaseDirectory.Temp),
    appLocalDataDir: dirCommand(BaseDirectory.AppLocalData),
    appLogDir: dirCommand(BaseDirectory.AppLog),
    audioDir: dirCommand(BaseDirectory.Audio),
    cacheDir: dirCommand(BaseDirectory.Cache),
    configDir: dirCommand(BaseDirectory.Config),
    dataDir: dirCommand(BaseDirectory.Data),
    localDataDir: dirCommand(BaseDirectory.LocalData),
    desktopDir: dirCommand(BaseDirectory.Desktop),
    executableDir: dirCommand(BaseDirectory.Executable),
    fontDir: dirCommand(BaseDirectory.Font),
    publicDir: dirCommand(BaseDirectory.Public),
    resourceDir: dirCommand(BaseDirectory.Resource),
    runtimeDir: dirCommand(BaseDirectory.Runtime),
    templateDir: dirCommand(BaseDirectory.Template),
    videoDir: dirCommand(BaseDirectory.Video),
    sep: '/',
    delimiter: ':',
    resolve: (...paths) => plugin('path', 'resolve', { paths: paths }),
    normalize: (p) => plugin('path', 'normalize', { path: p }),
    join: (...paths) => plugin('path', 'join', { paths: paths }),
    dirname: (p) => plugin('path', 'dirname', { path: p }),
    extname: (p) => plugin('path', 'extname', { path: p }),
    basename: (p, ext) => plugin('path', 'basename', { path: p, ext: ext }),
    isAbsolute: (p) => plugin('path', 'is_absolute', { path: p }),
  };

  // Windows and web views by label; the page's own come from the bridge's metadata.
  const labels = internals.metadata || {};
  class Window {
    constructor(label) { this.label = label; }
    call(cmd, args = {}) { return plugin('window', cmd, Object.assign({ label: this.label }, args)); }
    listen(name, handler) { return listen(name, handler); }
    emit(name, payload) { return event.emit(name, payload); }
    show() { return this.call('show'); }
    hide() { return this.call('hide'); }
    close() { return this.call('close'); }
    setFocus() { return this.call('set_focus'); }
    unminimize() { return this.call('unminimize'); }
    minimize() { return this.call('minimize'); }
    maximize() { return this.call('maximize'); }
    setTitle(title) { return this.call('set_title', { value: title }); }
    title() { return this.call('title'); }
    scaleFactor() { return this.call('scale_factor'); }
    isVisible() { return this.call('is_visible'); }
  }
  class Webview {
    constructor(label) { this.label = label; }
    call(cmd, args = {}) { return plugin('webview', cmd, Object.assign({ label: this.label }, args)); }
    listen(name, handler) { return listen(name, handler); }
    setZoom(value) { return this.call('set_webview_zoom', { value: value }); }
    print() { return this.call('print'); }
  }
  class WebviewWindow extends Window {}
  const currentWindowLabel = () => (labels.currentWindow || {}).label;
  const currentWebviewLabel = () => (labels.currentWebview || {}).label;
  const window_ = {
    Window: Window,
    getCurrentWindow: () => new Window(currentWindowLabel()),
    getAllWindows: async () => (await plugin('window', 'get_all_windows')).map((label) => new Window(label)),
  };
  const webview = {
    Webview: Webview,
    getCurrentWebview: () => new Webview(currentWebviewLabel()),
  };
  const webviewWindow = {
    WebviewWindow: WebviewWindow,
    getCurrentWebviewWindow: () => new WebviewWindow(currentWebviewLabel()),
  };

  // Tests of a page replace the native side with a handler of their own.
  const mocks = {
    mockIPC: (handler) => internals.setMockHandler(handler),
    clearMocks: () => internals.setMockHandler(null),
    mockWindows: () => {},
  };

  Object.defineProperty(window, '__WEFT__', {
    value: {
      app: app, core: core, dpi: dpi, event: event, image: image, menu: menu, mocks: mocks, path: path,
      tray: tray, webview: webview, webviewWindow: webviewWindow, window: window_,
    },
    configurable: false,
    enumerable: true,
    writable: false,
  });
})();
