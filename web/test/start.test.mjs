// The page is drawn and hears the adapter before its core module has
// started: what the user and the adapter do meanwhile waits for the module.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSite, installVirtualHid, coreStarted, waitForLine, value, patience } from './harness.mjs';

let site;
before(async () => { site = await startSite(); });
after(async () => { await site?.close(); });

// The page at `address` with the core module's code held back; resolves once
// the page says it is ready, with what lets the code go.
async function pageWithCoreHeld(address, setup) {
  const context = await site.browser.createBrowserContext();
  const page = await context.newPage();
  page.setDefaultTimeout(patience);
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  if (setup) await page.evaluateOnNewDocument(setup);
  await page.setRequestInterception(true);
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  page.on('request', (request) => {
    if (request.url().endsWith('/wasm/servoprog_core.wasm')) held.then(() => request.continue());
    else request.continue();
  });
  await page.goto(site.origin + address, { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  return { page, release };
}

describe('before the core module has started', () => {
  it('draws the editor from the registry and takes an edit made meanwhile', async () => {
    const { page, release } = await pageWithCoreHeld('/', () => { delete Navigator.prototype.hid; });
    assert.equal(await page.evaluate(() => document.documentElement.dataset.core), undefined);
    const initial = await page.evaluate(() => JSON.parse(document.getElementById('coreSnapshot').textContent)
      .registry.find((entry) => entry.id === 'rztrAngle').initial);
    assert.equal(await value(page, 'rztrAngle'), String(initial));
    await page.$eval('#rztrAngle', (bar, v) => { bar.value = String(v); bar.dispatchEvent(new Event('input', { bubbles: true })); }, initial + 7);
    release();
    await coreStarted(page);
    await page.waitForFunction((v) => document.getElementById('lbl2').textContent === 'Servo Angle: ' + v, {}, initial + 7);
    assert.equal(await value(page, 'rztrAngle'), String(initial + 7));
    assert.deepEqual(page.errors, []);
    await page.browserContext().close();
  });

  it('hears the adapter already allowed and tells the core once it has started', async () => {
    const { page, release } = await pageWithCoreHeld('/', installVirtualHid);
    assert.equal(await value(page, 'cxm1'), '');
    release();
    await coreStarted(page);
    const lines = await waitForLine(page, 'Servo plug-in!');
    assert.equal(lines[0], 'Adapter plug-in!');
    assert.equal(await page.$eval('#imgConn', (e) => e.hidden), false);
    assert.deepEqual(page.errors, []);
    await page.browserContext().close();
  });
});
