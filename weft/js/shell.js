// The shell facility's namespace: opening addresses and, where granted, running programs.
(function () {
  'use strict';
  const weft = window.__WEFT__;
  if (!weft) return;
  const invoke = (cmd, args = {}) => weft.core.invoke('plugin:shell|' + cmd, args);
  class Command {
    constructor(program, args = [], options = {}) {
      this.program = program;
      this.args = typeof args === 'string' ? [args] : args;
      this.options = options;
    }
    static create(program, args, options) { return new Command(program, args, options); }
    execute() { return invoke('execute', { program: this.program, args: this.args, options: this.options }); }
  }
  weft.shell = {
    Command: Command,
    open: (path, openWith) => invoke('open', { path: String(path), with: openWith }),
  };
})();
