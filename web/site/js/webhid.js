// The page's side of the adapter over WebHID, for the core module's
// WebHidDevice (webhid/web_hid_device.h), which reaches it as Module.webhid.
//
// Reports: the core's 64-byte report is report ID (byte 0) and 63 data bytes;
// it goes out as sendReport(4, those 63 bytes), and an input report arrives
// as report ID 4 with 63 data bytes. Input reports queue per device until the
// core's reply wait takes them; each send drops what is still queued, so a
// late reply to an earlier command is never taken for this one's.
//
// Devices: `hid` is navigator.hid or a stand-in with the same surface
// (virtual_hid.js). Only the adapter (0471:13AA) counts: getDevices() for
// those the browser already allows, requestDevice() on a user's click, and
// the connect and disconnect events after that.

export const ADAPTER = Object.freeze({ vendorId: 0x0471, productId: 0x13aa });

// What send() and receive() answer; the numbers are shared with
// web_hid_device.cpp.
const SENDING = 0;
const TIMED_OUT = -1;
const GONE = -2;
const SEND_FAILED = -3;
const OPEN_FAILED = -4;

const isAdapter = (device) => device.vendorId === ADAPTER.vendorId && device.productId === ADAPTER.productId;

export class WebHidBridge {
  constructor(hid) {
    this.hid = hid;
    this.entries = new Map();  // handle -> {device, queue, waiter, gone}
    this.handles = new Map();  // HIDDevice -> handle
    this.nextHandle = 1;
  }

  // The adapters the browser already lets this page use.
  async allowedAdapters() {
    const devices = await this.hid.getDevices();
    return devices.filter(isAdapter).map((device) => this.handleOf(device));
  }

  // Asks the user for an adapter; must run within the click that asked.
  async requestAdapters() {
    const devices = await this.hid.requestDevice({ filters: [ADAPTER] });
    return devices.filter(isAdapter).map((device) => this.handleOf(device));
  }

  // Calls onArrival(handle, device) and onRemoval(handle) for the adapter's
  // connect and disconnect events; returns what stops listening.
  listen(onArrival, onRemoval) {
    const connect = (event) => {
      if (isAdapter(event.device)) onArrival(this.handleOf(event.device), event.device);
    };
    const disconnect = (event) => {
      const handle = this.handles.get(event.device);
      if (handle === undefined) return;
      this.forget(handle);
      onRemoval(handle);
    };
    this.hid.addEventListener('connect', connect);
    this.hid.addEventListener('disconnect', disconnect);
    return () => {
      this.hid.removeEventListener('connect', connect);
      this.hid.removeEventListener('disconnect', disconnect);
    };
  }

  device(handle) {
    return this.entries.get(handle)?.device;
  }

  handleOf(device) {
    let handle = this.handles.get(device);
    if (handle !== undefined) return handle;
    handle = this.nextHandle++;
    this.handles.set(device, handle);
    this.entries.set(handle, { device, queue: [], waiter: null, gone: false, listening: false, sending: null });
    return handle;
  }

  // The device went away: a reply wait under way ends at once.
  forget(handle) {
    const entry = this.entries.get(handle);
    if (!entry) return;
    entry.gone = true;
    entry.waiter?.(GONE);
    this.handles.delete(entry.device);
  }

  // Module.webhid.send: starts the send and answers at once; receive()
  // waits for it to end. Sends start in order and the browser keeps it.
  send(handle, reportId, data) {
    const entry = this.entries.get(handle);
    if (!entry || entry.gone) return GONE;
    entry.queue.length = 0;
    entry.sending = this.sendReport(entry, reportId, data);
    return SENDING;
  }

  // Opens the device on first use; SENDING once sent, or why not.
  async sendReport(entry, reportId, data) {
    if (!entry.device.opened) {
      try {
        await entry.device.open();
      } catch {
        return OPEN_FAILED;
      }
    }
    if (!entry.listening) {
      entry.device.addEventListener('inputreport', (event) => this.arrived(entry, event));
      entry.listening = true;
    }
    try {
      await entry.device.sendReport(reportId, data);
      return SENDING;
    } catch {
      return SEND_FAILED;
    }
  }

  arrived(entry, event) {
    const data = new Uint8Array(event.data.buffer, event.data.byteOffset, event.data.byteLength);
    const report = { reportId: event.reportId, data: data.slice() };
    if (entry.waiter) entry.waiter(report);
    else entry.queue.push(report);
  }

  // Module.webhid.receive: once the last send has ended, the next input
  // report, at most timeoutMs away; a failed send's answer instead.
  async receive(handle, timeoutMs) {
    const entry = this.entries.get(handle);
    if (!entry || entry.gone) return GONE;
    const sent = await entry.sending;
    entry.sending = null;
    if (sent !== undefined && sent !== null && sent !== SENDING) return sent;
    if (entry.gone) return GONE;
    if (entry.queue.length) return entry.queue.shift();
    return new Promise((resolve) => {
      const timer = setTimeout(() => done(TIMED_OUT), timeoutMs);
      const done = (answer) => {
        clearTimeout(timer);
        entry.waiter = null;
        resolve(answer);
      };
      entry.waiter = done;
    });
  }
}
