// UPF: a package chosen in the page flashes the virtual servo, with the
// page taking no input while it runs.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSite, pageWithServo, runCommand, text } from './harness.mjs';
import { stubPickers } from './pickers.mjs';
import { makeListing, makePackage, listingBytes } from '../../tests/web/packages.mjs';

let site;
before(async () => { site = await startSite(); });
after(async () => { await site?.close(); });

describe('firmware update', () => {
  it('leaves the flash equal to the listing, blocking input until it ends', async () => {
    const page = await pageWithServo(site);
    await page.evaluate(stubPickers);
    const listing = makeListing(128);
    await page.evaluate((bytes) => {
      window.nextFile = { name: 'firmware.sfw', bytes };
      // What the page let through while the bar moved.
      window.seenWhileUpdating = [];
      new MutationObserver(() => {
        const bar = document.getElementById('pbUpdate');
        if (!bar.hidden) window.seenWhileUpdating.push({ value: bar.value, inert: document.getElementById('Form1').inert });
      }).observe(document.getElementById('pbUpdate'), { attributes: true, attributeFilter: ['hidden', 'value'] });
    }, [...makePackage(listing)]);
    await runCommand(page, 'vgbtnUPF', 'Success Update!');

    const runs = await page.evaluate(async () => (await window.virtualServo).flash().map((r) => ({ address: r.address, data: Array.from(r.data) })));
    const flash = new Map(runs.flatMap((run) => run.data.map((byte, i) => [run.address + i, byte])));
    assert.deepEqual(flash, listingBytes(listing));

    const seen = await page.evaluate(() => window.seenWhileUpdating);
    const during = seen.filter((s) => s.value < 100);
    assert.ok(during.length > 0, 'the bar showed the progress');
    assert.ok(during.every((s) => s.inert), 'the window took no input while the update ran');
    assert.equal(await page.$eval('#Form1', (e) => e.inert), false, 'input comes back when it ends');
    assert.equal(await text(page, 'lblUpdateNote'), 'Success Update!');
  });

  it('a cancelled package choice flashes nothing and gives the window back', async () => {
    const page = await pageWithServo(site);
    await page.evaluate(stubPickers);
    await page.click('#vgbtnUPF');
    await page.waitForFunction(() => !document.getElementById('lblHint').hidden);
    const flash = await page.evaluate(async () => (await window.virtualServo).flash().length);
    assert.equal(flash, 0);
    assert.equal(await page.$eval('#Form1', (e) => e.inert), false);
  });
});
