// Firmware packages for the tests: a listing of random bytes (seeded) in
// 16-byte data records at address 0 for the virtual bootloader (id 1A2B),
// encrypted into the .sfw container: a header block (the plaintext length,
// little-endian 32-bit, then twelve 0x78) encrypted alone, then the
// plaintext in CBC from a zero vector, its last block filled with zeros;
// AES-128 with the package key of sixteen 0x5A.
import crypto from 'node:crypto';

const key = Buffer.alloc(16, 0x5a);
const hex2 = (n) => n.toString(16).toUpperCase().padStart(2, '0');

function record(address, data) {
  const bytes = [data.length, address >> 8, address & 0xff, 0, ...data];
  const sum = (0x100 - (bytes.reduce((a, b) => a + b, 0) & 0xff)) & 0xff;
  return ':' + [...bytes, sum].map(hex2).join('');
}

// {listing, image}: the listing's text and the bytes it programs from 0.
export function firmwareListing(size, seed = 1) {
  let state = seed;
  const image = new Uint8Array(size).map(() => (state = (state * 1103515245 + 12345) >>> 0) >>> 24);
  const lines = ['@1A2B', '$0000'];
  for (let at = 0; at < size; at += 16) lines.push(record(at, image.subarray(at, at + 16)));
  lines.push(':00000001FF');
  return { listing: lines.join('\r\n') + '\r\n', image };
}

export function encryptPackage(text) {
  const plain = Buffer.from(text, 'latin1');
  const header = Buffer.alloc(16, 0x78);
  header.writeInt32LE(plain.length, 0);
  const ecb = crypto.createCipheriv('aes-128-ecb', key, null).setAutoPadding(false);
  const body = Buffer.alloc(Math.ceil(plain.length / 16) * 16);
  plain.copy(body);
  const cbc = crypto.createCipheriv('aes-128-cbc', key, Buffer.alloc(16)).setAutoPadding(false);
  return Buffer.concat([ecb.update(header), ecb.final(), cbc.update(body), cbc.final()]);
}
