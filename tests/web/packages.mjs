// Firmware packages for the web tests and bench/web: listings for the
// virtual bootloader, encrypted with node's own AES, an oracle independent of
// the core's cipher.
import { createCipheriv } from 'node:crypto';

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
