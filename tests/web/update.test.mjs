// The firmware update from a package's bytes through the page's WebHID path
// into the virtual bootloader's flash.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { flashBytes, listingBytes, makeListing, makePackage, servoFound } from './support.mjs';

describe('update', { timeout: 60000 }, () => {
  it('leaves the flash equal to the listing, with progress on the way', async () => {
    const progress = [];
    const { virtual, core, log } = await servoFound({ progress: (p) => progress.push(p.percent) });
    const listing = makeListing(40);
    const answer = await core.update(makePackage(listing));

    assert.equal(answer.ok, true);
    assert.equal(answer.outcome, 'done');
    assert.deepEqual(flashBytes(virtual), listingBytes(listing));
    assert.equal(log.at(-1), 'Success Update!');
    assert.equal(log.at(-2), '97%');  // (n - 1) * 100 / n of 42 lines: the last percentage
    assert.ok(log.includes('Boot Version:V103'));
    assert.deepEqual(progress, [...progress].sort((a, b) => a - b));
    assert.equal(progress.at(-1), 100);
    assert.equal(answer.state.updating, false);
    assert.equal(answer.state.family, '');
    core.close();
  });

  it('refuses a package made with another key before anything is erased', async () => {
    const { virtual, core, log } = await servoFound();
    const before = flashBytes(virtual);
    const answer = await core.update(makePackage(makeListing(4), Buffer.alloc(16, 0x11)));
    assert.equal(answer.ok, false);
    assert.equal(answer.outcome, 'badPackage');
    assert.deepEqual(flashBytes(virtual), before);
    assert.notEqual(log.at(-1), 'Success Update!');
    core.close();
  });

  it('takes a package key given in hexadecimal', async () => {
    const { virtual, core } = await servoFound();
    const listing = makeListing(3);
    const answer = await core.update(makePackage(listing, Buffer.alloc(16, 0x11)), { keyHex: '11'.repeat(16) });
    assert.equal(answer.ok, true);
    assert.deepEqual(flashBytes(virtual), listingBytes(listing));
    await assert.rejects(core.update(makePackage(listing), { keyHex: '11' }), { message: /32, 48 or 64/ });
    core.close();
  });
});
