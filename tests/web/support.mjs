// What the web tests share: the core module and the virtual servo's module
// from the wasm build, loaded under node through the page's own core.js and
// virtual_hid.js; packages made with node's own AES as an independent
// oracle for the container.
import { createCipheriv } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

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

// A package as the container holds one: an AES block with the length
// (little-endian) and twelve 0x78, then the listing in CBC from a zero IV,
// its last block filled with zeros.
export function makePackage(listing, key = Buffer.alloc(16, 0x5a)) {
  const plain = Buffer.from(listing, 'latin1');
  const header = Buffer.alloc(16, 0x78);
  header.writeInt32LE(plain.length, 0);
  const ecb = createCipheriv('aes-128-ecb', key, null).setAutoPadding(false);
  const cbc = createCipheriv('aes-128-cbc', key, Buffer.alloc(16)).setAutoPadding(false);
  const body = Buffer.alloc(Math.ceil(plain.length / 16) * 16);
  plain.copy(body);
  return new Uint8Array(Buffer.concat([ecb.update(header), ecb.final(), cbc.update(body), cbc.final()]));
}

// A listing for the virtual bootloader (boot id 1A2B): an erase line, then
// `records` data records of 16 pseudo-random bytes from address 0x0100.
export function makeListing(records, seed = 7) {
  let random = seed;
  const next = () => (random = (random * 1103515245 + 12345) >>> 0) >>> 16 & 0xff;
  const hex = (byte) => byte.toString(16).toUpperCase().padStart(2, '0');
  const lines = ['@1A2B', '$0000'];
  for (let i = 0; i < records; i++) {
    const address = 0x0100 + i * 16;
    const bytes = [16, address >> 8, address & 0xff, 0, ...Array.from({ length: 16 }, next)];
    const sum = bytes.reduce((a, b) => a + b, 0);
    lines.push(':' + [...bytes, (0x100 - (sum & 0xff)) & 0xff].map(hex).join(''));
  }
  return lines.join('\r\n') + '\r\n';
}

// The bytes a listing's data records program: address -> byte.
export function listingBytes(listing) {
  const bytes = new Map();
  for (const line of listing.split(/\r?\n/)) {
    if (!line.startsWith(':')) continue;
    const count = parseInt(line.slice(1, 3), 16);
    const address = parseInt(line.slice(3, 7), 16);
    for (let i = 0; i < count; i++) bytes.set(address + i, parseInt(line.slice(9 + 2 * i, 11 + 2 * i), 16));
  }
  return bytes;
}

export function flashBytes(virtual) {
  const bytes = new Map();
  for (const run of virtual.flash()) run.data.forEach((byte, i) => bytes.set(run.address + i, byte));
  return bytes;
}
