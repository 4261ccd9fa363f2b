// The page: loads the core, draws the editor from its registry, and routes
// the user's commands, the adapter's arrival and removal, and the core's log
// lines to the window's controls. Every command goes through the core, which
// keeps all servo knowledge; the page keeps the browser's part: files,
// backups, permissions and the virtual servo's plug.
//
// It runs as the parser reaches it, the last element of the body. The
// editor is drawn and the adapter heard before anything of the core module
// is fetched: from the registry and state the build took from the module
// (coreSnapshot), with every command and adapter event waiting in the core's
// one queue until the module, fetched once the editor is drawn, takes it.
import { openCore } from './core.js';
import { Editor } from './editor.js';
import { tabOrder } from './layout.js';
import { describe, shortcuts, matches } from './help.js';
import { StatusLine } from './status_line.js';
import { Backups } from './backups.js';
import { chooseFile, saveFile, download } from './files.js';
import { webHidMissing, offerUdevRule } from './support.js';
import { LogPane } from './log_pane.js';

const $ = (id) => document.getElementById(id);
// The site's files by the page's address, not this script's: the build puts
// this script into index.html itself.
const siteFile = (name) => new URL(name, document.baseURI);
const emulate = new URLSearchParams(location.search).has('emulate');

const ui = {
  log: null,
  status: null,
  editor: null,
  backups: new Backups(),
  pending: false,
  busy: false,
};

function showConnection(connected) {
  $('imgConn').hidden = !connected;
  $('imgNoConn').hidden = connected;
}

function setPending(pending) {
  ui.pending = pending;
  ui.status.showPending(pending);
}

function show(state) {
  // The adapters already allowed arrive while the core loads, before the
  // editor is drawn; it starts from the state then.
  if (!state || !ui.editor) return;
  ui.state = state;
  ui.editor.show(state);
  showConnection(state.connected);
}

// A question box with No as the default answer; resolves true for Yes.
function ask(text) {
  const dialog = $('dlgAsk');
  $('lblAsk').textContent = text;
  $('btnAskYes').hidden = false;
  $('btnAskNo').textContent = 'No';
  dialog.returnValue = '';
  dialog.showModal();
  return new Promise((resolve) => dialog.addEventListener('close', () => resolve(dialog.returnValue === 'yes'), { once: true }));
}

// The window's message box for an error a command raised.
function tell(text) {
  const dialog = $('dlgAsk');
  $('lblAsk').textContent = text;
  $('btnAskYes').hidden = true;
  $('btnAskNo').textContent = 'OK';
  dialog.showModal();
  return new Promise((resolve) => dialog.addEventListener('close', resolve, { once: true }));
}

function messageOf(error) {
  return error?.message ?? String(error);
}

// One command at a time, as in the window: a click while one runs is dropped.
async function command(run) {
  if (ui.busy || ui.state?.updating) return;
  ui.busy = true;
  // Shown on the window for the pointer, and for tests to know when a
  // command has ended.
  $('Form1').setAttribute('aria-busy', 'true');
  try {
    await ui.editor.takeTyping();
    await run();
  } catch (error) {
    await tell(messageOf(error));
  } finally {
    ui.busy = false;
    $('Form1').removeAttribute('aria-busy');
    ui.virtual?.keep();
  }
}

const commands = {
  async vgbtnRead() {
    const { state } = await ui.core.read();
    show(state);
  },

  async vgbtnWrite() {
    const result = await ui.core.write();
    show(result.state);
    noteBackup(result);
    if (result.status === 'written' && result.state.family === 'A') setPending(false);
  },

  async vgbtnOpen() {
    const file = await chooseFile('svo');
    if (!file) return;
    // A file of any other size is refused before it fills the tab's memory.
    await ui.core.checkFileSize('svo', file.size, file.name);
    const { state } = await ui.core.open(await file.bytes(), file.name);
    show(state);
    ui.fileName = file.name;
    ui.status.showFile(file.name);
    setPending(false);
  },

  async vgbtnSave() {
    const { bytes, state } = await ui.core.save();
    show(state);
    if (!bytes) return;
    const name = await saveFile(ui.fileName ?? 'servo.svo', bytes);
    if (!name) return;
    ui.fileName = name;
    ui.status.showFile(name);
    if (state.family === 'A') setPending(false);
  },

  async vgbtnUPF() {
    ui.status.beginUpdate();
    let result;
    try {
      const file = await chooseFile('sfw');
      if (!file) return;
      await ui.core.checkFileSize('sfw', file.size, file.name);
      const bytes = await file.bytes();
      blockInput(true);
      result = await ui.core.update(bytes);
      show(result.state);
    } finally {
      blockInput(false);
      ui.status.endUpdate();
    }
    if (result?.ok) ui.status.showUpdated(ui.log.lastLine());
  },

  async vgbtnExit() {
    if (ui.pending && !(await ask('The editor holds values that are neither written to the servo nor saved to a file.\nLeave without saving them?')))
      return;
    ui.pending = false;
    ui.core.close();
    window.close();
    // A tab the user opened cannot be closed by its page.
    ui.status.showNote('servoprog has let go of the adapter: close this tab to leave.', 8);
  },
};

function noteBackup(result) {
  if (result.backup) ui.status.showBackup(result.backup);
  else if (result.status === 'backupFailed') ui.status.showBackupFailed(result.problem ?? '');
}

// While an update runs the window takes no input at all: a click or a key
// would reach the bootloader between two packets.
function blockInput(blocked) {
  for (const id of ['Form1', 'access']) $(id).inert = blocked;
  $('Form1').classList.toggle('updating', blocked);
}

async function listBackups() {
  const list = $('lstBackups');
  list.replaceChildren();
  const all = await ui.backups.list();
  $('lblNoBackups').hidden = all.length > 0;
  for (const backup of all) {
    const row = document.createElement('li');
    row.dataset.name = backup.name;
    const name = Object.assign(document.createElement('span'), { textContent: backup.name });
    const get = Object.assign(document.createElement('button'), { type: 'button', textContent: 'Download', className: 'download' });
    get.onclick = () => download(backup.name, backup.bytes);
    const restore = Object.assign(document.createElement('button'), { type: 'button', textContent: 'Restore this backup', className: 'restore' });
    restore.onclick = () => { $('dlgBackups').close(); command(() => restoreBackup(backup)); };
    row.append(name, get, restore);
    list.append(row);
  }
  if (!$('dlgBackups').open) $('dlgBackups').showModal();
}

async function restoreBackup(backup) {
  const made = new Date(backup.time).toLocaleString();
  if (!(await ask(`Write the backup of servo ${backup.servo.name} kept on ${made} back to the servo?\n` +
    'What the servo holds now is kept as a backup first.'))) return;
  const family = backup.family;
  let result = await ui.core.restore(backup.bytes, { family, otherServo: false });
  if (result.status === 'otherServo' &&
      (await ask(`The backup is of servo ${result.backupOf}; the servo on the adapter is ${result.servoNow}.\n` +
        'Write the backup to this servo anyway?')))
    result = await ui.core.restore(backup.bytes, { family, otherServo: true });
  show(result.state);
  noteBackup(result);
  if (result.status === 'written') setPending(false);
  else if (restoreFailures[result.status]) await tell(restoreFailures[result.status](result));
}

// Why a restore wrote nothing or could not be checked, where the log does
// not say it.
const restoreFailures = {
  otherFamily: (r) => `The backup is of servo ${r.backupOf}; the servo on the adapter is ${r.servoNow}. Nothing was written.`,
  readBackFailed: () => 'The servo could not be read back to verify the restore.',
  verifyFailed: (r) => `The servo holds other bytes than the backup's. What it held before is kept in the backup ${r.backup?.name}.`,
};

async function connectAdapter() {
  try {
    const state = await ui.core.connectAdapter();
    show(state);
    offerUdevRuleOnce(state);
  } catch (error) {
    await tell(messageOf(error));
  }
}

// On Linux the browser may see the adapter and still not open it.
function offerUdevRuleOnce(state) {
  if (!state.cannotOpen || ui.udevOffered) return;
  ui.udevOffered = offerUdevRule();
}

function wireCommands() {
  for (const [id, run] of Object.entries(commands)) $(id).addEventListener('click', () => command(run));
  document.addEventListener('keydown', (event) => {
    if (ui.state?.updating || $('Form1').inert || document.querySelector('dialog[open]')) return;
    for (const [id, key] of Object.entries(shortcuts)) {
      if (!matches(key, event)) continue;
      event.preventDefault();
      $(id).focus();
      $(id).click();
      return;
    }
  });
  $('btnConnect').addEventListener('click', connectAdapter);
  $('btnBackups').addEventListener('click', listBackups);
  window.addEventListener('beforeunload', (event) => {
    if (ui.pending || ui.state?.updating) event.preventDefault();
  });
}

const noAdapters = {
  getDevices: async () => [],
  requestDevice: async () => [],
  addEventListener() {},
  removeEventListener() {},
};

// What the core answers before it has started, as the build took it from
// the core module itself (bundle.mjs); absent where the page is served
// unbundled, which then waits for the module to draw.
function coreSnapshot() {
  const text = document.getElementById('coreSnapshot')?.textContent;
  return text ? JSON.parse(text) : undefined;
}

async function start() {
  // Without WebHID the editor still opens, edits and saves .svo files.
  const virtual = emulate ? await import(siteFile('js/virtual_servo.js')).then((module) => module.plugVirtualServo()) : null;
  const snapshot = coreSnapshot();
  let drawn;
  const editorDrawn = new Promise((resolve) => { drawn = resolve; });
  const core = openCore({
    hid: virtual?.hid ?? navigator.hid ?? noAdapters,
    moduleUrl: siteFile('wasm/servoprog_core.mjs'),
    wasmUrl: siteFile('wasm/servoprog_core.wasm'),
    // Drawn from the snapshot, the editor comes first: on a computer of two
    // cores the module's compiling beside the draw took a good part of it.
    loadAfter: snapshot && editorDrawn,
    snapshot,
  });
  core.started.catch(() => {});  // awaited below, once the editor is drawn
  ui.core = core;
  ui.virtual = virtual;

  ui.log = new LogPane($('cxm1'));
  ui.status = new StatusLine({ onBackup: listBackups });
  wireCommands();
  $('lnkEmulate').hidden = emulate;
  $('lnkAdapter').hidden = !emulate || webHidMissing();
  $('btnConnect').hidden = emulate || webHidMissing();
  $('noWebHid').hidden = emulate || !webHidMissing();

  // The adapter is heard from here on (its events, and the browser asked for
  // the adapters it already allows): what it does waits in the core's queue
  // until the module has started.
  const listening = core.listen({
    log: (line) => ui.log.append(line),
    logCleared: () => ui.log.clear(),
    lastLineDeleted: () => ui.log.deleteLast(),
    changed: (state) => { show(state); virtual?.keep(); offerUdevRuleOnce(state); },
    progress: ({ percent }) => ui.status.showProgress(percent),
    keepBackup: async (backup) => ({ name: (await ui.backups.keep(backup)).name }),
  });
  if (!core.registry()) await core.started;
  ui.editor = new Editor(core.registry(), {
    change: async (entry, value) => { setPending(true); return core.change(entry.id, value); },
    enter: async (entry, typed) => { setPending(true); return core.enter(entry.id, typed); },
    step: async (entry, steps) => { setPending(true); return core.step(entry.id, steps); },
  });
  // Once the editor's controls exist: they are made from the core's registry.
  describe(document, core.registry());
  tabOrder.forEach((id, index) => { $(id).tabIndex = index + 1; });
  show(core.state());
  offerUdevRuleOnce(core.state());
  document.documentElement.dataset.ready = 'true';
  performance.mark('servoprog-ready');
  drawn();

  // The module started and the adapters already allowed taken in.
  await listening;
  await core.started;
  await core.idle();
  document.documentElement.dataset.core = 'started';
  performance.mark('servoprog-core-started');

  if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});
}

start().catch((error) => {
  const line = $('pageError');
  line.textContent = 'servoprog could not start: ' + messageOf(error);
  line.hidden = false;
  document.documentElement.dataset.ready = 'failed';
  document.documentElement.dataset.core = 'failed';
});
