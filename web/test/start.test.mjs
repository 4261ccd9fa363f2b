// The page is drawn and hears the adapter before its core module has
// started: what the user and the adapter do meanwhile waits for the module.
// The virtual servo's page does not wait for the servo's module either.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSite, newPage, openPage, installVirtualHid, coreStarted, waitForLine, value } from './harness.mjs';

let site;
before(async () => { site = await startSite(); });
after(async () => { await site?.close(); });

// The page at `address` with the code of a module (`held`: the core's, or
// the virtual servo's) held back; resolves once the page says it is ready,
// with what lets the code go.
async function pageWithModuleHeld(address, setup, held = 'servoprog_core.wasm') {
  const page = await newPage(site, { setup });
  await page.setRequestInterception(true);
  let release;
  const released = new Promise((resolve) => { release = resolve; });
  page.on('request', (request) => {
    if (request.url().endsWith('/wasm/' + held)) released.then(() => request.continue());
    else request.continue();
  });
  await page.goto(site.origin + address, { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  return { page, release };
}

describe('before the core module has started', () => {
  it('draws the editor from the registry and takes an edit made meanwhile', async () => {
    const { page, release } = await pageWithModuleHeld('/', () => { delete Navigator.prototype.hid; });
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
    await page.context.close();
  });

  it('hears the adapter already allowed and tells the core once it has started', async () => {
    const { page, release } = await pageWithModuleHeld('/', installVirtualHid);
    assert.equal(await value(page, 'cxm1'), '');
    release();
    await coreStarted(page);
    const lines = await waitForLine(page, 'Servo plug-in!');
    assert.equal(lines[0], 'Adapter plug-in!');
    assert.equal(await page.$eval('#imgConn', (e) => e.hidden), false);
    assert.deepEqual(page.errors, []);
    await page.context.close();
  });

  it('asks for the core module\'s files only once the editor is drawn', async () => {
    const page = await openPage(site, '/', { setup: installVirtualHid });
    const [ready, requested] = await page.evaluate(() => [
      performance.getEntriesByName('servoprog-ready')[0].startTime,
      performance.getEntriesByType('resource').filter((r) => /servoprog_core\.(mjs|wasm)$/.test(r.name)).map((r) => r.startTime),
    ]);
    assert.equal(requested.length, 2);
    for (const start of requested) assert.ok(start >= ready, `requested at ${start} ms, the editor drawn at ${ready} ms`);
    await page.context.close();
  });

  it('draws the virtual servo\'s page before the servo\'s module has loaded', async () => {
    const { page, release } = await pageWithModuleHeld('/?emulate', null, 'servoprog_emulator.wasm');
    assert.equal(await page.$eval('#lnkEmulate', (e) => e.hidden), true);
    assert.equal(await value(page, 'cxm1'), '');
    release();
    await coreStarted(page);
    await waitForLine(page, 'Servo plug-in!');
    assert.deepEqual(page.errors, []);
    await page.context.close();
  });
});
