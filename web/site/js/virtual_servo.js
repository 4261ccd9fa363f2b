// "Try without an adapter": the virtual adapter and servo (virtual_hid.js)
// behind the page's own WebHID path. The servo's state (memory, firmware,
// boot state) is kept in this browser's localStorage, so it holds what was
// written to it when the page comes back.
import { createVirtualHid } from './virtual_hid.js';

const storageKey = 'servoprog-virtual-servo';

function savedState() {
  try {
    const text = localStorage.getItem(storageKey);
    return text ? new TextEncoder().encode(text) : undefined;
  } catch {
    return undefined;  // storage refused: a fresh servo every time
  }
}

async function createServo() {
  try {
    return await createVirtualHid({ state: savedState() });
  } catch (error) {
    // A state this version cannot read gives way to a fresh servo.
    if (!savedState()) throw error;
    localStorage.removeItem(storageKey);
    return createVirtualHid({});
  }
}

// The virtual servo at once: its hid answers once the emulator module has
// loaded, so the page is drawn meanwhile; a module that cannot load fails
// the hid's calls.
export function plugVirtualServo() {
  const servo = createServo();
  const later = (use) => servo.then(use);
  return {
    hid: {
      getDevices: () => later((virtual) => virtual.hid.getDevices()),
      requestDevice: (options) => later((virtual) => virtual.hid.requestDevice(options)),
      // A module that cannot load is told by getDevices().
      addEventListener: (type, listener) => { later((virtual) => virtual.hid.addEventListener(type, listener)).catch(() => {}); },
      removeEventListener: (type, listener) => { later((virtual) => virtual.hid.removeEventListener(type, listener)).catch(() => {}); },
    },
    keep() {
      later((virtual) => {
        try {
          localStorage.setItem(storageKey, new TextDecoder().decode(virtual.saveState()));
        } catch {
          // Full or refused storage loses only the demo servo's state.
        }
      }).catch(() => {});
    },
  };
}
