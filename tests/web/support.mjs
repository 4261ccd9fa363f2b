// What the web tests share: the core module and the virtual servo's module
// from the wasm build, loaded under node through the page's own core.js and
// virtual_hid.js.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

export { listingBytes, makeListing, makePackage } from './packages.mjs';

const build = process.env.SERVOPROG_WEB_BUILD;  // build/wasm/web
const scripts = process.env.SERVOPROG_WEB_JS;   // web/site/js
if (!build || !scripts) throw new Error('SERVOPROG_WEB_BUILD and SERVOPROG_WEB_JS name the modules and the scripts');

const { loadCore } = await import(join(scripts, 'core.js'));
const { createVirtualHid } = await import(join(scripts, 'virtual_hid.js'));

const coreWasm = readFileSync(join(build, 'core/servoprog_core.wasm'));
const emulatorWasm = readFileSync(join(build, 'emulator/servoprog_emulator.wasm'));

export function virtualServo(options = {}) {
  return createVirtualHid({
    moduleUrl: join(build, 'emulator/servoprog_emulator.mjs'),
    wasmBinary: emulatorWasm,
    ...options,
  });
}

// The core on `hid`, its log lines kept in `log`; no poll timer: tests poll.
export async function startCore(hid, hooks = {}) {
  const log = [];
  const core = await loadCore({ log: (line) => log.push(line), ...hooks }, {
    hid,
    moduleUrl: join(build, 'core/servoprog_core.mjs'),
    wasmBinary: coreWasm,
    pollInterval: 0,
  });
  return { core, log };
}

// A virtual servo plugged in, the core on it, the servo found by a poll.
export async function servoFound(hooks = {}, servoOptions = {}) {
  const virtual = await virtualServo(servoOptions);
  const { core, log } = await startCore(virtual.hid, { keepBackup: async () => ({ name: 'kept' }), ...hooks });
  await core.poll();
  return { virtual, core, log };
}

// Saved state bytes with the servo's memory replaced by `memory`.
export function stateWithMemory(virtual, memory) {
  const document = JSON.parse(new TextDecoder().decode(virtual.saveState()));
  document.servo.memory = Buffer.from(memory).toString('hex').toUpperCase();
  return new TextEncoder().encode(JSON.stringify(document));
}

// The command byte (report byte 1) of every report the page sends, in order.
export function recordCommands(virtual) {
  const commands = [];
  const device = virtual.device;
  const original = device.sendReport.bind(device);
  device.sendReport = (reportId, data) => {
    commands.push(data[0]);
    return original(reportId, data);
  };
  return commands;
}

export function flashBytes(virtual) {
  const bytes = new Map();
  for (const run of virtual.flash()) run.data.forEach((byte, i) => bytes.set(run.address + i, byte));
  return bytes;
}
