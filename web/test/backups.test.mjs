// A backup of what the servo held is kept in IndexedDB before every Write,
// listed, downloadable, and written back through the core's restore.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSite, pageWithServo, servoMemory, runCommand, waitForLine, logLines } from './harness.mjs';

let site;
before(async () => { site = await startSite(); });
after(async () => { await site?.close(); });

const imageSize = 95;

async function storedBackups(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('servoprog');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const all = open.result.transaction('backups').objectStore('backups').getAll();
      all.onsuccess = () => resolve(all.result.map((b) => ({ name: b.name, bytes: Array.from(b.bytes) })));
    };
  }));
}

describe('backups', () => {
  it('keeps the servo image before a Write, lists it, and restores it', async () => {
    const page = await pageWithServo(site);
    const original = (await servoMemory(page)).slice(0, imageSize);
    await page.$eval('#rztrAngle', (bar) => { bar.value = '99'; bar.dispatchEvent(new Event('input', { bubbles: true })); });
    await page.waitForFunction(() => document.getElementById('lbl2').textContent === 'Servo Angle: 99');
    await runCommand(page, 'vgbtnWrite', 'Success write parameter!');

    const kept = await storedBackups(page);
    assert.equal(kept.length, 1);
    assert.deepEqual(kept[0].bytes, original);
    assert.match(kept[0].name, /^\d{8}T\d{6}Z_A_.*\.svo$/);
    assert.equal(await page.$eval('#lblHint', (e) => e.textContent), 'Backup: ' + kept[0].name);
    assert.notDeepEqual((await servoMemory(page)).slice(0, imageSize), original);

    await page.click('#btnBackups');
    await page.waitForSelector('#dlgBackups[open] #lstBackups li');
    assert.equal(await page.$eval('#lstBackups li span', (e) => e.textContent), kept[0].name);
    const before = (await logLines(page)).length;
    await page.click('#lstBackups li .restore');
    await page.waitForSelector('#dlgAsk[open]');
    await page.click('#btnAskYes');
    await waitForLine(page, 'Success write parameter!', before);
    await page.waitForFunction(() => !document.getElementById('dlgAsk').open);
    assert.deepEqual((await servoMemory(page)).slice(0, imageSize), original);
    assert.equal((await storedBackups(page)).length, 2, 'the restore kept what it replaced');
  });

  it('a backup that cannot be kept refuses the Write before the servo changes', async () => {
    const page = await pageWithServo(site);
    const original = (await servoMemory(page)).slice(0, imageSize);
    // Storage that refuses every write, as a full quota does.
    await page.evaluate(() => {
      IDBObjectStore.prototype.add = function () { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
    });
    await page.$eval('#rztrAngle', (bar) => { bar.value = '98'; bar.dispatchEvent(new Event('input', { bubbles: true })); });
    await page.waitForFunction(() => document.getElementById('lbl2').textContent === 'Servo Angle: 98');
    await page.click('#vgbtnWrite');
    await page.waitForFunction(() => document.getElementById('lblHint').textContent === 'Nothing written: no backup could be kept');
    assert.deepEqual((await servoMemory(page)).slice(0, imageSize), original);
  });
});
