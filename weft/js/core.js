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
    getBundleType: () => plugin('app', 'bundle_type'),
    supportsMultipleWindows: () => plugin('app', 'supports_multiple_windows'),
    // The handler runs when the application is asked to end; the promise gives its remover.
    onExitRequested: async (handler) => {
      const handlerId = internals.transformCallback((received) => handler(received.payload));
      const id = await plugin('app', 'register_listener', { event: 'exit-requested', handler: handlerId });
      return async () => {
        internals.unregisterCallback(handlerId);
        await plugin('app', 'remove_listener', { event: 'exit-requested', id: id });
      };
    },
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

  // Page-held objects by resource id; close() lets the native side release them.
  class Resource {
    constructor(rid) { this.rid = rid; }
    close() { return plugin('resources', 'close', { rid: this.rid }); }
  }
  const byteArray = (bytes) => Array.from(bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : bytes);
  // An icon as the native side takes it: an Image's id, or the bytes of an image file.
  const iconArg = (icon) => (icon === undefined || icon === null ? null : icon instanceof Image ? icon.rid : byteArray(icon));

  class Image extends Resource {
    static async new(rgba, width, height) {
      return new Image(await plugin('image', 'new', { rgba: byteArray(rgba), width: width, height: height }));
    }
    static async fromBytes(bytes) {
      const view = bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : Array.isArray(bytes) ? new Uint8Array(bytes) : bytes;
      return new Image(await invoke('plugin:image|from_bytes', view));
    }
    static async fromPath(path) { return new Image(await plugin('image', 'from_path', { path: path })); }
    rgba() { return plugin('image', 'rgba', { rid: this.rid }); }
    size() { return plugin('image', 'size', { rid: this.rid }); }
  }
  const image = { Image };

  // Menus: the native side holds the items; a chosen item's action runs here, found by its id.
  const menuActions = new Map();
  let menuListening = null;
  function listenForMenuEvents() {
    if (!menuListening) {
      menuListening = listen('weft://menu-event', (received) => {
        const action = menuActions.get(received.payload.id);
        if (action) action(received.payload.id);
      });
    }
    return menuListening;
  }
  class MenuItemBase extends Resource {
    constructor(rid, id, kind) { super(rid); this.id = id; this.kind = kind; }
    static async create(kind, options = {}) {
      const opts = Object.assign({}, options);
      const action = opts.action;
      delete opts.action;
      if (opts.items) opts.items = await itemRids(opts.items);
      if ('icon' in opts) opts.icon = iconArg(opts.icon);
      const [rid, id] = await plugin('menu', 'new', { kind: kind, options: opts });
      if (typeof action === 'function') {
        menuActions.set(id, action);
        await listenForMenuEvents();
      }
      return new (menuClasses[kind] || MenuItemBase)(rid, id, kind);
    }
    text() { return plugin('menu', 'text', { rid: this.rid }); }
    setText(text) { return plugin('menu', 'set_text', { rid: this.rid, text: text }); }
    isEnabled() { return plugin('menu', 'is_enabled', { rid: this.rid }); }
    setEnabled(enabled) { return plugin('menu', 'set_enabled', { rid: this.rid, enabled: enabled }); }
    setAccelerator(accelerator) { return plugin('menu', 'set_accelerator', { rid: this.rid, accelerator: accelerator }); }
  }
  const itemOf = (d) => d && new (menuClasses[d.kind] || MenuItemBase)(d.rid, d.id, d.kind);
  async function itemRids(items) {
    const list = Array.isArray(items) ? items : [items];
    const rids = [];
    for (const item of list) {
      if (item instanceof Resource) rids.push(item.rid);
      else if (item && item.item !== undefined) rids.push((await MenuItemBase.create('Predefined', item)).rid);
      else if (item && item.items !== undefined) rids.push((await MenuItemBase.create('Submenu', item)).rid);
      else if (item && item.checked !== undefined) rids.push((await MenuItemBase.create('Check', item)).rid);
      else if (item && item.icon !== undefined) rids.push((await MenuItemBase.create('Icon', item)).rid);
      else rids.push((await MenuItemBase.create('MenuItem', item)).rid);
    }
    return rids;
  }
  class MenuHolder extends MenuItemBase {
    async append(items) { return plugin('menu', 'append', { rid: this.rid, items: await itemRids(items) }); }
    async prepend(items) { return plugin('menu', 'prepend', { rid: this.rid, items: await itemRids(items) }); }
    async insert(items, position) { return plugin('menu', 'insert', { rid: this.rid, items: await itemRids(items), position: position }); }
    remove(item) { return plugin('menu', 'remove', { rid: this.rid, item: item.rid }); }
    removeAt(position) { return plugin('menu', 'remove_at', { rid: this.rid, position: position }).then(itemOf); }
    items() { return plugin('menu', 'items', { rid: this.rid }).then((list) => list.map(itemOf)); }
    get(id) { return plugin('menu', 'get', { rid: this.rid, id: id }).then(itemOf); }
    // At a point of the window's content, in physical pixels, or at the pointer.
    async popup(at, window) {
      const label = window && window.label;
      let point = at ? { x: at.x, y: at.y } : null;
      if (at && at.type === 'Logical') {
        const scale = await plugin('window', 'scale_factor', { label: label });
        point = { x: at.x * scale, y: at.y * scale };
      }
      return plugin('menu', 'popup', { rid: this.rid, at: point, label: label });
    }
  }
  class Menu extends MenuHolder {
    static new(options) { return MenuItemBase.create('Menu', options); }
    static async default() {
      const [rid, id] = await plugin('menu', 'create_default');
      return new Menu(rid, id, 'Menu');
    }
    setAsAppMenu() { return plugin('menu', 'set_as_app_menu', { rid: this.rid }); }
    setAsWindowMenu(window) { return plugin('menu', 'set_as_window_menu', { rid: this.rid, label: window && window.label }); }
  }
  class Submenu extends MenuHolder {
    static new(options) { return MenuItemBase.create('Submenu', options); }
  }
  class MenuItem extends MenuItemBase {
    static new(options) { return MenuItemBase.create('MenuItem', options); }
  }
  class CheckMenuItem extends MenuItemBase {
    static new(options) { return MenuItemBase.create('Check', options); }
    isChecked() { return plugin('menu', 'is_checked', { rid: this.rid }); }
    setChecked(checked) { return plugin('menu', 'set_checked', { rid: this.rid, checked: checked }); }
  }
  class IconMenuItem extends MenuItemBase {
    static new(options) { return MenuItemBase.create('Icon', options); }
    setIcon(icon) { return plugin('menu', 'set_icon', { rid: this.rid, icon: iconArg(icon) }); }
  }
  class PredefinedMenuItem extends MenuItemBase {
    static new(options) { return MenuItemBase.create('Predefined', options); }
  }
  const menuClasses = {
    Menu: Menu, Submenu: Submenu, MenuItem: MenuItem, Check: CheckMenuItem, Icon: IconMenuItem, Predefined: PredefinedMenuItem,
  };
  const menu = { Menu, Submenu, MenuItem, CheckMenuItem, IconMenuItem, PredefinedMenuItem };

  const trayActions = new Map();
  let trayListening = null;
  class TrayIcon extends Resource {
    constructor(rid, id) { super(rid); this.id = id; }
    static async new(options = {}) {
      const opts = Object.assign({}, options);
      const action = opts.action;
      delete opts.action;
      if ('icon' in opts) opts.icon = iconArg(opts.icon);
      if (opts.menu) opts.menu = opts.menu.rid;
      const [rid, id] = await plugin('tray', 'new', { options: opts });
      if (typeof action === 'function') {
        trayActions.set(id, action);
        if (!trayListening) {
          trayListening = listen('weft://tray-icon-event', (received) => {
            const handler = trayActions.get(received.payload.id);
            if (handler) handler(received.payload);
          });
        }
        await trayListening;
      }
      return new TrayIcon(rid, id);
    }
    static async getById(id) {
      const rid = await plugin('tray', 'get_by_id', { id: id });
      return rid === null ? null : new TrayIcon(rid, id);
    }
    static removeById(id) { return plugin('tray', 'remove_by_id', { id: id }); }
    setIcon(icon) { return plugin('tray', 'set_icon', { rid: this.rid, icon: iconArg(icon) }); }
    setMenu(m) { return plugin('tray', 'set_menu', { rid: this.rid, menu: m ? m.rid : null }); }
    setTooltip(tooltip) { return plugin('tray', 'set_tooltip', { rid: this.rid, tooltip: tooltip }); }
    setTitle(title) { return plugin('tray', 'set_title', { rid: this.rid, title: title }); }
    setVisible(visible) { return plugin('tray', 'set_visible', { rid: this.rid, visible: visible }); }
    setTempDirPath(path) { return plugin('tray', 'set_temp_dir_path', { rid: this.rid, path: path }); }
    setIconAsTemplate(asTemplate) { return plugin('tray', 'set_icon_as_template', { rid: this.rid, asTemplate: asTemplate }); }
    setShowMenuOnLeftClick(onLeft) { return plugin('tray', 'set_show_menu_on_left_click', { rid: this.rid, onLeft: onLeft }); }
  }
  const tray = { TrayIcon };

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
  const monitorOf = (m) => m && {
    name: m.name,
    position: new PhysicalPosition(m.position.x, m.position.y),
    size: new PhysicalSize(m.size.width, m.size.height),
    workArea: {
      position: new PhysicalPosition(m.workArea.position.x, m.workArea.position.y),
      size: new PhysicalSize(m.workArea.size.width, m.workArea.size.height),
    },
    scaleFactor: m.scaleFactor,
  };
  const sizeOf = (s) => new PhysicalSize(s.width, s.height);
  const positionOf = (p) => new PhysicalPosition(p.x, p.y);
  const monitors = {
    currentMonitor: () => plugin('window', 'current_monitor').then(monitorOf),
    primaryMonitor: () => plugin('window', 'primary_monitor').then(monitorOf),
    availableMonitors: () => plugin('window', 'available_monitors').then((list) => list.map(monitorOf)),
    monitorFromPoint: (x, y) => plugin('window', 'monitor_from_point', { x: x, y: y }).then(monitorOf),
    cursorPosition: () => plugin('window', 'cursor_position').then(positionOf),
  };
  // The window's own events reach the pages of that window.
  const withPayload = (handler, map) => (received) => handler(Object.assign({}, received, { payload: map(received.payload) }));
  class Window {
    constructor(label) { this.label = label; }
    call(cmd, args = {}) { return plugin('window', cmd, Object.assign({ label: this.label }, args)); }
    listen(name, handler) { return listen(name, handler); }
    once(name, handler) { return once(name, handler); }
    innerSize() { return this.call('inner_size').then(sizeOf); }
    outerSize() { return this.call('outer_size').then(sizeOf); }
    innerPosition() { return this.call('inner_position').then(positionOf); }
    outerPosition() { return this.call('outer_position').then(positionOf); }
    isFocused() { return this.call('is_focused'); }
    isFullscreen() { return this.call('is_fullscreen'); }
    isMaximized() { return this.call('is_maximized'); }
    isMinimized() { return this.call('is_minimized'); }
    isMaximizable() { return this.call('is_maximizable'); }
    isMinimizable() { return this.call('is_minimizable'); }
    isClosable() { return this.call('is_closable'); }
    isDecorated() { return this.call('is_decorated'); }
    isResizable() { return this.call('is_resizable'); }
    isEnabled() { return this.call('is_enabled'); }
    isAlwaysOnTop() { return this.call('is_always_on_top'); }
    theme() { return this.call('theme'); }
    currentMonitor() { return this.call('current_monitor').then(monitorOf); }
    primaryMonitor() { return monitors.primaryMonitor(); }
    availableMonitors() { return monitors.availableMonitors(); }
    cursorPosition() { return monitors.cursorPosition(); }
    toggleMaximize() { return this.call('internal_toggle_maximize'); }
    onResized(handler) { return this.listen('weft://resize', withPayload(handler, sizeOf)); }
    onMoved(handler) { return this.listen('weft://move', withPayload(handler, positionOf)); }
    async onFocusChanged(handler) {
      const stopFocus = await this.listen('weft://focus', withPayload(handler, () => true));
      const stopBlur = await this.listen('weft://blur', withPayload(handler, () => false));
      return async () => { await stopFocus(); await stopBlur(); };
    }
    onScaleChanged(handler) {
      return this.listen('weft://scale-change', withPayload(handler, (p) => ({ scaleFactor: p.scaleFactor, size: sizeOf(p.size) })));
    }
    onThemeChanged(handler) { return this.listen('weft://theme-changed', handler); }
    // Told as the window closes; it closes all the same.
    onCloseRequested(handler) { return this.listen('weft://close-requested', handler); }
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
    position() { return this.call('webview_position').then(positionOf); }
    size() { return this.call('webview_size').then(sizeOf); }
    toggleDevtools() { return this.call('internal_toggle_devtools'); }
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
    currentMonitor: monitors.currentMonitor,
    primaryMonitor: monitors.primaryMonitor,
    availableMonitors: monitors.availableMonitors,
    monitorFromPoint: monitors.monitorFromPoint,
    cursorPosition: monitors.cursorPosition,
  };
  const webview = {
    Webview: Webview,
    getCurrentWebview: () => new Webview(currentWebviewLabel()),
    getAllWebviews: async () => (await plugin('webview', 'get_all_webviews')).map((w) => new Webview(w.label)),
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
