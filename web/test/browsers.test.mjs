// A browser without WebHID gets the line naming the browsers that have it,
// and the virtual servo still works there.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { startSite, openPage, installVirtualHid, waitForLine, runCommand, text } from './harness.mjs';

let site;
before(async () => { site = await startSite(); });
after(async () => { await site?.close(); });

function withoutWebHid() {
  delete Navigator.prototype.hid;
}

describe('without WebHID', () => {
  it('says which browsers work and offers the virtual servo', async () => {
    const page = await openPage(site, '/', { setup: withoutWebHid });
    assert.equal(await page.$eval('#noWebHid', (e) => e.hidden), false);
    const line = await text(page, 'noWebHid');
    for (const browser of ['Chrome', 'Edge', 'Opera', 'Chromium']) assert.ok(line.includes(browser), browser);
    assert.equal(await page.$eval('#btnConnect', (e) => e.hidden), true);
    // The editor is there for .svo files all the same.
    assert.equal(await page.$eval('#rztrAngle', (e) => e.type), 'range');
    assert.deepEqual(page.errors, []);
  });

  it('runs the virtual servo from "Try without an adapter"', async () => {
    const page = await openPage(site, '/', { setup: withoutWebHid });
    await Promise.all([page.waitForNavigation(), page.click('#noWebHid a')]);
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
    await waitForLine(page, 'Servo plug-in!');
    assert.equal(await page.$eval('#noWebHid', (e) => e.hidden), true);
    await runCommand(page, 'vgbtnRead', 'Success read parameter!');
    assert.match(await text(page, 'cxlblServoName'), /^Servo Name: ./);
  });

  it('keeps the virtual servo\'s memory in the browser across visits', async () => {
    const page = await openPage(site, '/?emulate');
    await waitForLine(page, 'Servo plug-in!');
    await page.$eval('#rztrDamping', (bar) => { bar.value = '321'; bar.dispatchEvent(new Event('input', { bubbles: true })); });
    await page.waitForFunction(() => document.getElementById('lbl4').textContent === 'Damping Factor: 321');
    await runCommand(page, 'vgbtnWrite', 'Success write parameter!');
    await page.reload();
    await waitForLine(page, 'Servo plug-in!');
    await page.waitForFunction(() => document.getElementById('lbl4').textContent === 'Damping Factor: 321');
  });
});

describe('an adapter the browser cannot open', () => {
  // As Chrome on Linux answers for a hidraw node the user may not open.
  function adapterRefused() {
    window.virtualServo.then((virtual) => {
      virtual.device.open = async () => { throw new DOMException('Failed to open the device.', 'NotAllowedError'); };
    });
  }

  it('offers the udev rule and the commands that install it, on Linux', async () => {
    const rule = await readFile(new URL('../../packaging/70-servoprog.rules', import.meta.url), 'utf8');
    const page = await openPage(site, '/', { setup: [installVirtualHid, adapterRefused] });
    await page.waitForSelector('#dlgUdev[open]');
    assert.equal(await text(page, 'preUdevRule'), rule);
    assert.equal(await text(page, 'preUdevCommands'),
      'sudo install -m 644 70-servoprog.rules /etc/udev/rules.d/\nsudo udevadm control --reload && sudo udevadm trigger');
  });
});
