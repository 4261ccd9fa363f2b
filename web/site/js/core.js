// servoprog's core in the page: the C++ core module (the Programmer, the
// settings registry, the safe Write, the firmware update) over WebHID. The
// page holds no servo knowledge: it draws what registry() and state() say,
// and shows the log lines exactly as the core writes them.
//
//   import { loadCore } from './core.js';
//   const core = await loadCore(hooks, { hid });   // hid: navigator.hid or the virtual one
//
// or at once, so that the page can draw and hear the adapter while the
// module still loads:
//   const core = openCore({ hid, snapshot });     // registry() and state() answer
//   core.listen(hooks);                            // the adapters: as loadCore's
//   await core.started;                            // the module has started
// Every call made meanwhile waits in the one queue for the module.
//
// options (all optional):
//   hid           navigator.hid, or virtual_hid.js's stand-in
//   moduleUrl     the core module's factory (default ../wasm/servoprog_core.mjs
//                 beside this folder)
//   wasmBinary    the module's .wasm bytes, where it cannot be fetched (node)
//   wasmUrl       the module's .wasm, fetched and compiled while its factory
//                 loads (else the factory fetches it once it has loaded)
//   loadAfter     a promise: nothing of the module is fetched before it
//                 settles (the page: its first draw)
//   pollInterval  ms between presence polls while the core runs its poll
//                 (300); 0: none, the caller polls with core.poll()
//   snapshot      {registry, state}: what registry() and state() answer
//                 until the module has started, as the build took them from
//                 this very module (bundle.mjs); the module's own answers
//                 replace them, and a registry other than the snapshot's
//                 fails `started`, since the page was drawn from it
//
// hooks (all optional, set by the page):
//   log(line)                  each system log line, verbatim, in order
//   logCleared()               the log was cleared (an adapter announced)
//   lastLineDeleted()          the last line goes: a progress line replaced
//   changed(state)             the state changed outside a call (poll: plug-in,
//                              removal; adapter arrival and removal)
//   progress({percent, text})  during an update
//   keepBackup({family, servo: {family, firmware, name?, date?}, time, bytes})
//                              -> Promise<{name}>: before every Write; a
//                              rejection refuses the Write (nothing is sent)
// A hook runs while the module waits for it: it must not wait for a core
// call of its own, which would queue behind the very call that is waiting.
//
// core methods; every one that reaches the module goes through ONE queue, so
// no call enters the module while another is suspended in it:
//   core.registry()     sync: [{id, page: 'A'|'B', name, control, caption,
//                         kind: 'range'|'flag'|'choice'|'levelTime'|'levelPower',
//                         min, max, step, initial, unit, decimals, words,
//                         shown: {times, per, decimals, suffix},
//                         label: {control, prefix, caption},
//                         disabledWhile: {id, checked} | null,
//                         help: {spoken, tip} | null: the control's accessible
//                           name and tooltip, as the window gives them}]
//                       `id` is the control's name (rztrAngle, ck1 ...): unique
//                       over both pages, the key of every map below
//   core.state()        sync: {settings: {[id]: value}, enabled: {[id]: bool},
//                         labels: {[label control]: text},
//                         info: the information lines a step has written, of
//                                cxlblServoName, cxlblManuf, cxlblFirm, cxlbl5,
//                                cxlbl6, cxlbl7 ({} before the first
//                                identification; a label not named keeps its
//                                caption),
//                         family: 'A'|'B'|'C'|'', connected, updating,
//                         cannotOpen (the browser could not open the adapter:
//                         on Linux, the udev rule)}
//   await core.connectAdapter()        -> state; call it in the click's handler
//   await core.poll()                  -> state; one presence poll tick
//   await core.change(id, value)       -> state
//   await core.enter(id, typed)        -> state; an overload level typed in
//   await core.step(id, steps)         -> state; its spin arrows
//   await core.read()                  -> {outcome, state}; outcome 'done',
//                                         'notConnected', 'notIdentified', 'imageFailed'
//   await core.write()                 -> {status, backup, problem, state}: the
//                                         one safe Write (backup, write, verify);
//                                         status 'written', 'notWritten',
//                                         'backupFailed', 'readBackFailed', 'verifyFailed'
//   await core.restore(bytes, {family, otherServo})
//                                      -> as write(), status also 'otherFamily'
//                                         or 'otherServo' (with backupOf,
//                                         servoNow); `family` as kept
//   await core.checkFileSize(kind, size, name)
//                                      -> {}: before a chosen file's bytes
//                                         are read: rejects with the core's
//                                         text where open() ('svo') or
//                                         update() ('sfw') would refuse that size
//   await core.open(bytes, name)       -> {state}: a .svo's bytes; `name`, the
//                                         file's, is what a refusal names
//   await core.save()                  -> {bytes, state}: the .svo to download
//   await core.update(sfwBytes, {keyHex})
//                                      -> {ok, outcome, state}; progress hook meanwhile
//   core.close()                       stops the poll and the device events
// A call the core refuses (a value a control does not take, a bad key)
// rejects with {message}.

import { WebHidBridge } from './webhid.js';

export async function loadCore(hooks = {}, options = {}) {
  const core = await createCore(options);
  await core.listen(hooks);
  await core.idle();
  return core;
}

// The core module created and its registry and state read; nothing of the
// adapter's is heard until listen().
export async function createCore(options = {}) {
  const core = openCore(options);
  await core.started;
  return core;
}

// The core at once; `core.started` resolves once its module has started, and
// every call waits for that in the queue.
export function openCore(options = {}) {
  const hid = options.hid ?? globalThis.navigator?.hid;
  if (!hid) throw { message: 'This browser has no WebHID' };
  const core = new Core(new WebHidBridge(hid), options.pollInterval ?? 300, options.snapshot);
  core.started = startModule(core, options).then((module) => core.start(module));
  return core;
}

async function startModule(core, options) {
  await options.loadAfter;
  const moduleUrl = options.moduleUrl ?? new URL('../wasm/servoprog_core.mjs', import.meta.url);
  const code = options.wasmUrl && compiled(options.wasmUrl);
  code?.catch(() => {});  // rejects `started` below, once the factory has loaded
  const { default: createModule } = await import(moduleUrl);
  const settings = { webhid: core.bridge, page: core.pageSide() };
  if (options.wasmBinary) settings.wasmBinary = options.wasmBinary;
  if (!code) return createModule(settings);
  // The module's own instantiation, from the compiled code: the module
  // waits for receive(); a failure rejects `started`.
  const instantiated = new Promise((resolve, reject) => {
    settings.instantiateWasm = (imports, receive) => {
      code
        .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
        .then(resolve, reject);
      return {};
    };
  });
  const [module] = await Promise.all([createModule(settings), instantiated]);
  return module;
}

// A WebAssembly.Module; streaming needs the server to say application/wasm,
// as not every host does.
async function compiled(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
  return response.headers.get('Content-Type')?.startsWith('application/wasm')
    ? WebAssembly.compileStreaming(response)
    : WebAssembly.compile(await response.arrayBuffer());
}

class Core {
  constructor(bridge, pollInterval, snapshot) {
    this.hooks = {};
    this.bridge = bridge;
    this.pollInterval = pollInterval;
    this.snapshot = snapshot;
    this.registryList = snapshot?.registry;
    this.current = snapshot?.state;
    this.tail = Promise.resolve();
    this.timer = null;
    this.tickQueued = false;
  }

  // Module.page: what the C++ ports call (web/core/page_ports.h).
  pageSide() {
    return {
      log: (line) => this.hooks.log?.(line),
      clearLog: () => this.hooks.logCleared?.(),
      deleteLastLine: () => this.hooks.lastLineDeleted?.(),
      repaint: () => {},
      pollTimer: (running) => this.pollTimer(running),
      progress: (percent) => this.hooks.progress?.({ percent, text: `${percent}%` }),
      keepBackup: async (servo, bytes) => {
        if (!this.hooks.keepBackup) throw new Error('No place to keep a backup before the Write');
        const kept = await this.hooks.keepBackup({ family: servo.family, servo, time: Date.now(), bytes });
        return kept.name;
      },
    };
  }

  start(module) {
    this.module = module;
    this.registryList = this.parse(module.ccall('sp_registry', 'string', [], []));
    this.current = this.parse(module.ccall('sp_state', 'string', [], []));
    if (this.snapshot && JSON.stringify(this.registryList) !== JSON.stringify(this.snapshot.registry))
      throw { message: 'the page was built with another core module: reload it' };
    if (this.snapshot && JSON.stringify(this.current) !== JSON.stringify(this.snapshot.state)) this.hooks.changed?.(this.current);
  }

  // Takes the page's hooks, then the adapter's arrival and removal, and the
  // adapters the browser already allows; resolves once those are queued for
  // the core (idle() once it has taken them in).
  async listen(hooks = {}) {
    this.hooks = hooks;
    this.stopListening = this.bridge.listen(
      (handle) => this.arrived(handle),
      (handle) => this.background('sp_adapterRemoved', ['number'], [handle]));
    for (const handle of await this.bridge.allowedAdapters()) this.arrived(handle);
  }

  close() {
    this.pollTimer(false);
    this.stopListening?.();
  }

  registry() {
    return this.registryList;
  }

  state() {
    return this.current;
  }

  // Resolves once every call queued so far has ended.
  idle() {
    return this.tail;
  }

  // One call into the module, after every call queued before it has ended.
  enqueue(work) {
    const run = this.tail.then(() => this.started).then(work);
    this.tail = run.then(() => {}, () => {});
    return run;
  }

  // Calls an entry point (web/core/core_exports.cpp) with `bytes`, if any,
  // copied into the module as its first two arguments; answers its JSON.
  async call(name, types = [], args = [], bytes = null) {
    const module = this.module;
    let buffer = 0;
    if (bytes) {
      buffer = module._malloc(Math.max(bytes.length, 1));
      module.HEAPU8.set(bytes, buffer);
      types = ['number', 'number', ...types];
      args = [buffer, bytes.length, ...args];
    }
    try {
      const answer = this.parse(await module.ccall(name, 'string', types, args, { async: true }));
      if (answer.error !== undefined) throw { message: answer.error };
      return answer;
    } finally {
      if (buffer) module._free(buffer);
      this.current = this.parse(module.ccall('sp_state', 'string', [], []));
    }
  }

  parse(text) {
    return JSON.parse(text);
  }

  // A user's call: its answer with the state after it.
  command(name, types, args, bytes) {
    return this.enqueue(async () => ({ ...(await this.call(name, types, args, bytes)), state: this.current }));
  }

  // A call of the core's own (poll, device events): the page hears of it
  // through changed() when the state moved.
  background(name, types, args) {
    return this.enqueue(async () => {
      const before = JSON.stringify(this.current);
      try {
        await this.call(name, types, args);
      } finally {
        if (JSON.stringify(this.current) !== before) this.hooks.changed?.(this.current);
      }
      return this.current;
    });
  }

  arrived(handle) {
    const device = this.bridge.device(handle);
    return this.background('sp_adapterArrived', ['number', 'number', 'number', 'string'],
      [handle, device.vendorId, device.productId, device.productName ?? '']);
  }

  pollTimer(running) {
    clearInterval(this.timer);
    this.timer = null;
    if (!running || !this.pollInterval) return;
    this.timer = setInterval(() => {
      // A tick still waiting for its turn is enough.
      if (this.tickQueued) return;
      this.tickQueued = true;
      this.background('sp_pollTick', [], []).finally(() => { this.tickQueued = false; });
    }, this.pollInterval);
  }

  async connectAdapter() {
    const known = new Set(this.bridge.handles.values());
    const handles = await this.bridge.requestAdapters();
    for (const handle of handles) if (!known.has(handle)) this.arrived(handle);
    await this.idle();
    return this.current;
  }

  poll() {
    return this.background('sp_pollTick', [], []);
  }

  async change(id, value) {
    return (await this.command('sp_change', ['string', 'number'], [id, Number(value)])).state;
  }

  async enter(id, typed) {
    return (await this.command('sp_enter', ['string', 'number'], [id, Number(typed)])).state;
  }

  async step(id, steps) {
    return (await this.command('sp_step', ['string', 'number'], [id, steps])).state;
  }

  read() {
    return this.command('sp_read');
  }

  write() {
    return this.command('sp_write');
  }

  restore(bytes, { family, otherServo = false } = {}) {
    return this.command('sp_restore', ['string', 'number'], [family ?? '', otherServo ? 1 : 0], bytes);
  }

  checkFileSize(kind, size, name) {
    return this.command('sp_checkFileSize', ['string', 'number', 'string'], [kind, size, String(name)]);
  }

  open(bytes, name) {
    return this.command('sp_open', ['string'], [String(name)], bytes);
  }

  async save() {
    const answer = await this.command('sp_save');
    return { ...answer, bytes: Uint8Array.from(answer.bytes) };
  }

  update(bytes, { keyHex = '' } = {}) {
    return this.enqueue(async () => {
      this.current = { ...this.current, updating: true };
      this.hooks.changed?.(this.current);
      const answer = await this.call('sp_update', ['string'], [keyHex], bytes);
      return { ...answer, state: this.current };
    });
  }
}
