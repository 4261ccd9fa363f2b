// Faults on the link: each fails its command with the window's line, and
// the page keeps working (no hang: the next command runs).
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSite, pageWithServo, runCommand, waitForLine, logLines } from './harness.mjs';

let site;
before(async () => { site = await startSite(); });
after(async () => { await site?.close(); });

const cases = [
  { fault: 'unplug', after: 1, line: 'Error 03:Can\'t read parameter!', then: 'Adapter remove!' },
  { fault: 'shortReply', after: 1, line: 'Error 03:Can\'t read parameter!' },
  { fault: 'noReply', after: 0, line: 'Error 02:Please check connect of module!' },
];

describe('a Read that fails on the link', () => {
  for (const c of cases) {
    it(`${c.fault} after ${c.after} exchanges: "${c.line}"`, async () => {
      const page = await pageWithServo(site);
      await page.evaluate(async (fault, after) => (await window.virtualServo).inject(fault, after), c.fault, c.after);
      const lines = await runCommand(page, 'vgbtnRead', c.line);
      assert.ok(!lines.includes('Success read parameter!'));
      if (c.then) {
        await waitForLine(page, c.then);
        await page.waitForFunction(() => !document.getElementById('imgNoConn').hidden);
        return;
      }
      // The page answers again: the next Read succeeds.
      const before = (await logLines(page)).length;
      await page.click('#vgbtnRead');
      await waitForLine(page, 'Success read parameter!', before);
    });
  }
});
