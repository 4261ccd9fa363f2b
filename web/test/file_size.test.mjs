// A chosen file is refused by its size, with the core's own words, before
// the page reads it: a huge file read whole would fill the tab's memory.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSite, pageWithServo, commandEnded, logLines, text } from './harness.mjs';
import { stubPickers } from './pickers.mjs';

let site;
before(async () => { site = await startSite(); });
after(async () => { await site?.close(); });

describe('file size', () => {
  it('refuses a .svo or a package the core would not take, without reading it', async () => {
    const page = await pageWithServo(site);
    await page.evaluate(stubPickers);
    const linesBefore = await logLines(page);
    const cases = [
      { button: 'vgbtnOpen', file: { name: 'huge.svo', size: 2 ** 40 },
        text: 'Cannot load huge.svo: it holds 1099511627776 bytes, a servo configuration file holds exactly 95' },
      { button: 'vgbtnOpen', file: { name: 'long.svo', size: 96 },
        text: 'Cannot load long.svo: it holds 96 bytes, a servo configuration file holds exactly 95' },
      { button: 'vgbtnUPF', file: { name: 'huge.sfw', size: 2 ** 40 },
        text: 'Package error: the package is larger than 16 MiB, no firmware package is' },
    ];
    for (const c of cases) {
      await page.evaluate((file) => { window.nextFile = file; }, c.file);
      await page.click('#' + c.button);
      await page.waitForSelector('#dlgAsk[open]');
      assert.equal(await text(page, 'lblAsk'), c.text, c.file.name);
      await page.click('#btnAskNo');
      await commandEnded(page);
    }
    assert.equal(await page.evaluate(() => window.filesRead), 0, 'no file was read');
    // The update never began: the servo stayed out of its bootloader.
    assert.deepEqual(await logLines(page), linesBefore);
    assert.equal(await page.$eval('#Form1', (e) => e.inert), false);
  });
});
