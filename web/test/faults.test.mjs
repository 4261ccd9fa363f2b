// Faults on the link: each fails its command with the window's line, and
// the page keeps working (no hang: the next command runs).
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startSite, pageWithServo, runCommand, waitForLine } from './harness.mjs';

const CMD_READ_MEMORY = 0xcd;
const CMD_WRITE_MEMORY = 0xcb;

let site;
before(async () => { site = await startSite(); });
after(async () => { await site?.close(); });

const cases = [
  { command: 'vgbtnRead', on: CMD_READ_MEMORY, fault: 'unplug', line: 'Error 03:Can\'t read parameter!', gone: true },
  { command: 'vgbtnRead', on: CMD_READ_MEMORY, fault: 'shortReply', line: 'Error 03:Can\'t read parameter!' },
  { command: 'vgbtnRead', on: CMD_READ_MEMORY, fault: 'noReply', line: 'Error 03:Can\'t read parameter!' },
  { command: 'vgbtnWrite', on: CMD_WRITE_MEMORY, fault: 'unplug', line: 'Error 06:Can\'t write parameter!', gone: true },
  { command: 'vgbtnWrite', on: CMD_WRITE_MEMORY, fault: 'shortReply', line: 'Error 06:Can\'t write parameter!' },
];

describe('a command that fails on the link', () => {
  for (const c of cases) {
    it(`${c.command}, ${c.fault} on a memory report: "${c.line}"`, async () => {
      const page = await pageWithServo(site);
      await page.evaluate((command, fault) => { window.faultOn = { command, fault }; }, c.on, c.fault);
      const lines = await runCommand(page, c.command, c.line);
      assert.ok(!lines.some((l) => l.startsWith('Success')), lines.join(' | '));
      if (c.gone) {
        await waitForLine(page, 'Adapter remove!');
        assert.equal(await page.$eval('#imgNoConn', (e) => e.hidden), false);
        return;
      }
      // The page answers again: the next Read succeeds.
      await runCommand(page, 'vgbtnRead', 'Success read parameter!');
    });
  }
});
