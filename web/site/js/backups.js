// The backups a Write keeps of what the servo held, in this browser's
// IndexedDB: one record per backup, {name, time, family, servo, bytes}, the
// bytes being the servo's whole image as a .svo holds it. A backup is stored
// whole or not at all (one transaction), so a Write whose backup fails is
// refused before the servo changes. The newest `kept` stay; older ones go.
//
// The name says what a listing shows, and sorts by time:
//   <time>[-<n>]_<family>_<firmware>_<servo name>.svo
// <time> is UTC in ISO 8601 basic form, <n> counts backups within a second.

const databaseName = 'servoprog';
const storeName = 'backups';
export const kept = 200;

function request(req) {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

function open() {
  const req = indexedDB.open(databaseName, 1);
  req.onupgradeneeded = () => req.result.createObjectStore(storeName, { keyPath: 'name' });
  return request(req);
}

// A name part from whatever bytes a servo sends: letters, digits, '.', '+'
// and '-' stay, anything else becomes '-', and so does a leading '.'.
function namePart(text) {
  return String(text ?? '').replace(/[^A-Za-z0-9.+-]/g, '-').replace(/^\./, '-').slice(0, 32);
}

function timeText(date) {
  return date.toISOString().replace(/[-:]/g, '').replace(/\.\d+Z$/, 'Z');
}

export class Backups {
  constructor() { this.db = null; }

  async database() {
    this.db ??= await open();
    return this.db;
  }

  // Keeps one backup; resolves to its record once it is stored.
  async keep({ family, servo, time, bytes }) {
    const db = await this.database();
    const when = new Date(time ?? Date.now());
    const stem = timeText(when);
    const rest = `_${namePart(family)}_${namePart(servo?.firmware)}_${namePart(servo?.name)}.svo`;
    const names = new Set((await this.list()).map((b) => b.name));
    let name = stem + rest;
    for (let n = 2; names.has(name); ++n) name = `${stem}-${n}${rest}`;
    const record = { name, time: when.getTime(), family, servo: { name: servo?.name ?? '', firmware: servo?.firmware ?? '' },
      bytes: new Uint8Array(bytes) };
    const tx = db.transaction(storeName, 'readwrite');
    tx.objectStore(storeName).add(record);
    await new Promise((resolve, reject) => {
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error ?? new Error('The backup could not be stored.'));
    });
    await this.prune();
    return record;
  }

  // Newest first.
  async list() {
    const db = await this.database();
    const all = await request(db.transaction(storeName).objectStore(storeName).getAll());
    return all.sort((a, b) => b.time - a.time || b.name.localeCompare(a.name));
  }

  async get(name) {
    const db = await this.database();
    return request(db.transaction(storeName).objectStore(storeName).get(name));
  }

  async prune() {
    const old = (await this.list()).slice(kept);
    if (!old.length) return;
    const db = await this.database();
    const tx = db.transaction(storeName, 'readwrite');
    for (const b of old) tx.objectStore(storeName).delete(b.name);
    await new Promise((resolve) => { tx.oncomplete = tx.onerror = resolve; });
  }
}
