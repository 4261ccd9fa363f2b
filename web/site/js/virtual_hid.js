// A stand-in for navigator.hid with the virtual servo behind it (the emulator
// module, web/emulator/emulator_exports.cpp), so the page's own WebHID path
// runs unchanged: for "Try without an adapter", for ?emulate, and in tests.
//
//   import { createVirtualHid } from './virtual_hid.js';
//   const virtual = await createVirtualHid({ state });   // state: saveState()'s bytes, or none
//   const core = await loadCore(hooks, { hid: virtual.hid });
//
// options: moduleUrl (default ../wasm/servoprog_emulator.mjs beside this
// folder), wasmBinary (the .wasm's bytes, where it cannot be fetched),
// state (bytes a saveState() gave), granted (false: getDevices() is empty
// until requestDevice() picks the adapter; default true), plugged (default
// true).
//
// virtual.hid: requestDevice({filters}), getDevices(), addEventListener and
//   removeEventListener for 'connect' and 'disconnect'; its device has
//   vendorId 0x0471, productId 0x13AA, productName, opened, open(), close(),
//   sendReport(reportId, data) and 'inputreport' events (reportId, data as a
//   DataView of the 63 bytes after the report ID).
// virtual.plug(), virtual.unplug()      the adapter's USB cable
// virtual.inject(fault, after = 0)      a fault on the exchange `after`
//   reports from now: 'noReply', 'shortReply', 'unplug' (gone before it
//   answers), 'refuse', 'errorByte', 'writeFails'
// virtual.saveState() -> bytes          the servo's whole state, for the page to keep
// virtual.memory(), virtual.flash(), virtual.exchanges()   for tests

const VENDOR_ID = 0x0471;
const PRODUCT_ID = 0x13aa;
const REPORT_SIZE = 64;

// What em_send answers (emulator_exports.cpp).
const TAKEN = 0;
const GONE = 2;

function matches(filters, device) {
  if (!filters?.length) return true;
  return filters.some((filter) =>
    (filter.vendorId === undefined || filter.vendorId === device.vendorId) &&
    (filter.productId === undefined || filter.productId === device.productId));
}

function deviceEvent(type, device) {
  const event = new Event(type);
  Object.defineProperty(event, 'device', { value: device });
  return event;
}

// The device keeps its own listeners: a reply per update packet through a
// full EventTarget costs more than the packet itself. Listeners get an
// object with what an HIDInputReportEvent has: type, device, reportId, data.
class VirtualHidDevice {
  constructor(emulator, productName) {
    this.listeners = new Set();
    this.emulator = emulator;
    this.vendorId = VENDOR_ID;
    this.productId = PRODUCT_ID;
    this.productName = productName;
    this.collections = [{ usagePage: 0xff00, usage: 1, inputReports: [{ reportId: 4 }], outputReports: [{ reportId: 4 }] }];
    this.opened = false;
    this.present = true;
    this.oninputreport = null;
  }

  addEventListener(type, listener) {
    if (type === 'inputreport') this.listeners.add(listener);
  }

  removeEventListener(type, listener) {
    if (type === 'inputreport') this.listeners.delete(listener);
  }

  async open() {
    if (!this.present) throw new DOMException('The device is gone.', 'NotFoundError');
    this.opened = true;
  }

  async close() {
    this.opened = false;
  }

  async forget() {
    this.opened = false;
  }

  async sendReport(reportId, data) {
    if (!this.present) throw new DOMException('The device is gone.', 'NotFoundError');
    if (!this.opened) throw new DOMException('The device must be opened first.', 'InvalidStateError');
    const bytes = data instanceof ArrayBuffer ? new Uint8Array(data)
      : new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    const module = this.emulator.module;
    const report = module._malloc(REPORT_SIZE);
    try {
      module.HEAPU8.fill(0, report, report + REPORT_SIZE);
      module.HEAPU8[report] = reportId;
      module.HEAPU8.set(bytes.subarray(0, REPORT_SIZE - 1), report + 1);
      const sent = module._em_send(report);
      if (sent === GONE) {
        this.emulator.unplug();
        return;
      }
      if (sent !== TAKEN) throw new DOMException('Failed to write the report.', 'NotAllowedError');
      const length = module._em_receive(report);
      if (length > 0) this.deliver(module.HEAPU8.slice(report, report + length));
    } finally {
      module._free(report);
    }
  }

  // The reply comes as an input report once the send has resolved, as a
  // device's answer does; a microtask, not a timer, so thousands of update
  // packets are not held up by the browser's timer clamping.
  deliver(reply) {
    queueMicrotask(() => {
      if (!this.present || !this.opened) return;
      const event = { type: 'inputreport', device: this, reportId: reply[0], data: new DataView(reply.buffer, 1, reply.length - 1) };
      for (const listener of this.listeners) listener.call(this, event);
      this.oninputreport?.(event);
    });
  }
}

class VirtualHid extends EventTarget {
  constructor(emulator, granted) {
    super();
    this.emulator = emulator;
    this.granted = granted;
  }

  async requestDevice({ filters } = {}) {
    const device = this.emulator.device;
    if (!device || !matches(filters, device)) return [];
    this.granted = true;
    return [device];
  }

  async getDevices() {
    const device = this.emulator.device;
    return device && this.granted ? [device] : [];
  }
}

class VirtualServo {
  constructor(module, granted) {
    this.module = module;
    this.device = null;
    this.hid = new VirtualHid(this, granted);
  }

  text(pointer) {
    return this.module.UTF8ToString(pointer);
  }

  load(stateText) {
    const answer = JSON.parse(this.module.ccall('em_load', 'string', ['string'], [stateText]));
    if (answer.error) throw { message: answer.error };
  }

  plug() {
    if (this.device) return;
    // A fresh adapter, as the emulator's state file leaves it.
    this.load(this.text(this.module._em_state()));
    this.device = new VirtualHidDevice(this, this.text(this.module._em_productName()));
    if (this.hid.granted) this.hid.dispatchEvent(deviceEvent('connect', this.device));
  }

  unplug() {
    const device = this.device;
    if (!device) return;
    this.device = null;
    device.present = false;
    device.opened = false;
    this.hid.dispatchEvent(deviceEvent('disconnect', device));
  }

  inject(fault, after = 0) {
    if (!this.module.ccall('em_inject', 'number', ['number', 'string'], [after, fault]))
      throw { message: `No fault ${fault}` };
  }

  saveState() {
    return new TextEncoder().encode(this.text(this.module._em_state()));
  }

  memory() {
    return Uint8Array.from(JSON.parse(this.text(this.module._em_memory())));
  }

  // [{address, data: Uint8Array}], lowest address first.
  flash() {
    return JSON.parse(this.text(this.module._em_flash()))
      .map((run) => ({ address: run.address, data: Uint8Array.from(run.data) }));
  }

  exchanges() {
    return this.module._em_exchanges();
  }
}

export async function createVirtualHid(options = {}) {
  const moduleUrl = options.moduleUrl ?? new URL('../wasm/servoprog_emulator.mjs', import.meta.url);
  const { default: createModule } = await import(moduleUrl);
  const module = await createModule(options.wasmBinary ? { wasmBinary: options.wasmBinary } : {});
  const servo = new VirtualServo(module, options.granted ?? true);
  servo.load(options.state ? new TextDecoder().decode(options.state) : '');
  if (options.plugged ?? true) servo.plug();
  return servo;
}
