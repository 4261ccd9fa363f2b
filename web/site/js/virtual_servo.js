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

export async function plugVirtualServo() {
  let servo;
  try {
    servo = await createVirtualHid({ state: savedState() });
  } catch (error) {
    // A state this version cannot read gives way to a fresh servo.
    if (!savedState()) throw error;
    localStorage.removeItem(storageKey);
    servo = await createVirtualHid({});
  }
  return {
    hid: servo.hid,
    keep() {
      try {
        localStorage.setItem(storageKey, new TextDecoder().decode(servo.saveState()));
      } catch {
        // Full or refused storage loses only the demo servo's state.
      }
    },
  };
}
