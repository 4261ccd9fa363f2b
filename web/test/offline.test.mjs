// After the first visit the service worker has the whole site: the page
// loads and runs the virtual servo with the server gone.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { startSite, openPage, coreStarted, waitForLine } from './harness.mjs';

describe('offline', () => {
  it('reloads with no server once the service worker is installed', async () => {
    const site = await startSite();
    try {
      const page = await openPage(site, '/?emulate');
      await page.evaluate(() => navigator.serviceWorker.ready);
      // It takes the page over once active (clients.claim).
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
      await site.stopServing();
      await page.reload();
      await coreStarted(page);
      await waitForLine(page, 'Servo plug-in!');
      assert.equal(await page.$eval('#imgFamilyABack svg', (art) => art.getBoundingClientRect().width > 0), true);
    } finally {
      await site.close();
    }
  });
});
