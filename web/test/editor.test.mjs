// The page against the virtual servo through a stand-in navigator.hid:
// plug-in, Read, an edit and Write, Save and Open.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { startSite, openPage, installVirtualHid, pageWithServo, servoMemory, runCommand, logLines, waitForLine,
  text, value } from './harness.mjs';
import { stubPickers, withoutPickers } from './pickers.mjs';

// Bytes of the parameter image the checks name.
const at = { angle: 4, angleCopy: 5, flags: 37, name: 64 };
const FLAG_TOGGLE = 0x01;
const FLAG_INVERT = 0x02;
const imageSize = 95;

let site;
before(async () => { site = await startSite(); });
after(async () => { await site?.close(); });

async function setSlider(page, id, to) {
  await page.$eval('#' + id, (bar, v) => {
    bar.value = String(v);
    bar.dispatchEvent(new Event('input', { bubbles: true }));
  }, to);
  await page.waitForFunction((id, v) => document.getElementById(id).value === String(v), {}, id, to);
}

describe('plug-in and Read', () => {
  it('fills the editor and the servo information from the servo plugged in', async () => {
    const page = await pageWithServo(site);
    const memory = await servoMemory(page);
    assert.deepEqual((await logLines(page)).slice(0, 1), ['Adapter plug-in!']);
    assert.equal(await value(page, 'rztrAngle'), String(memory[at.angle]));
    assert.equal(await text(page, 'lbl2'), 'Servo Angle: ' + memory[at.angle]);
    const name = String.fromCharCode(...memory.slice(at.name, at.name + 8).filter((c) => c !== 0));
    assert.equal(await text(page, 'cxlblServoName'), 'Servo Name: ' + name);
    assert.equal(await page.$eval('#imgConn', (e) => e.hidden), false);
    assert.equal(await page.$eval('#imgNoConn', (e) => e.hidden), true);
    assert.deepEqual(page.errors, []);
  });

  it('Read brings back what the servo holds over an edit not written', async () => {
    const page = await pageWithServo(site);
    const memory = await servoMemory(page);
    const other = memory[at.angle] === 200 ? 201 : 200;
    await setSlider(page, 'rztrAngle', other);
    await page.waitForFunction((v) => document.getElementById('lbl2').textContent === 'Servo Angle: ' + v, {}, other);
    assert.equal(await page.$eval('#lblPending', (e) => e.hidden), false);
    const lines = await runCommand(page, 'vgbtnRead', 'Success read parameter!');
    assert.equal(lines.at(-1), 'Success read parameter!');
    assert.equal(await value(page, 'rztrAngle'), String(memory[at.angle]));
    assert.equal(await text(page, 'lbl2'), 'Servo Angle: ' + memory[at.angle]);
  });
});

describe('Write', () => {
  it('leaves the servo memory as the codec stores the edit, and as Save gives it', async () => {
    const page = await pageWithServo(site);
    await page.evaluate(stubPickers);
    const before = await servoMemory(page);
    assert.equal(before[at.flags] & FLAG_INVERT, 0, 'the virtual servo starts without inversion');
    await setSlider(page, 'rztrAngle', 150);
    await page.click('#ckInv');
    await page.waitForFunction(() => document.getElementById('ckInv').checked);
    await runCommand(page, 'vgbtnWrite', 'Success write parameter!');
    const after = await servoMemory(page);
    const expected = [...before];
    expected[at.angle] = 150;
    expected[at.angleCopy] = 150;
    expected[at.flags] = before[at.flags] ^ FLAG_INVERT ^ FLAG_TOGGLE;
    assert.deepEqual(after.slice(0, imageSize), expected.slice(0, imageSize));
    assert.equal(await page.$eval('#lblPending', (e) => e.hidden), true, 'nothing is pending once written');

    await page.click('#vgbtnSave');
    await page.waitForFunction(() => window.savedFiles.length === 1);
    const saved = await page.evaluate(() => window.savedFiles[0]);
    assert.deepEqual(saved.bytes, after.slice(0, imageSize));
  });
});

describe('Open and Save', () => {
  it('Save through the save picker gives the servo image; Open of another .svo shows it', async () => {
    const page = await pageWithServo(site);
    await page.evaluate(stubPickers);
    await runCommand(page, 'vgbtnRead', 'Success read parameter!');
    await page.click('#vgbtnSave');
    await page.waitForFunction(() => window.savedFiles.length === 1);
    const saved = await page.evaluate(() => window.savedFiles[0]);
    assert.deepEqual(saved.bytes, (await servoMemory(page)).slice(0, imageSize));
    assert.match(await text(page, 'lblFile'), /\.svo$/);

    const edited = [...saved.bytes];
    edited[at.angle] = edited[at.angleCopy] = 77;
    await page.evaluate((bytes) => { window.nextFile = { name: 'edited.svo', bytes }; }, edited);
    await page.click('#vgbtnOpen');
    await page.waitForFunction(() => document.getElementById('lbl2').textContent === 'Servo Angle: 77');
    assert.equal(await value(page, 'rztrAngle'), '77');
    assert.equal(await text(page, 'lblFile'), 'edited.svo');
  });

  it('without the pickers, Open takes a file input and Save downloads', async () => {
    const downloads = await fs.mkdtemp(path.join(os.tmpdir(), 'servoprog-web-'));
    try {
      const context = await site.browser.createBrowserContext({ downloadBehavior: { policy: 'allow', downloadPath: downloads } });
      const page = await context.newPage();
      await page.evaluateOnNewDocument(installVirtualHid);
      await page.evaluateOnNewDocument(withoutPickers);
      await page.goto(site.origin + '/');
      await waitForLine(page, 'Servo plug-in!');
      await page.click('#vgbtnSave');
      const file = path.join(downloads, 'servo.svo');
      for (let i = 0; i < 600 && !(await fs.stat(file).catch(() => null))?.size; ++i) await new Promise((r) => setTimeout(r, 100));
      const bytes = [...(await fs.readFile(file))];
      assert.deepEqual(bytes, (await servoMemory(page)).slice(0, imageSize));

      bytes[at.angle] = bytes[at.angleCopy] = 33;
      const edited = path.join(downloads, 'edited.svo');
      await fs.writeFile(edited, Buffer.from(bytes));
      const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#vgbtnOpen')]);
      await chooser.accept([edited]);
      await page.waitForFunction(() => document.getElementById('lbl2').textContent === 'Servo Angle: 33');
      await context.close();
    } finally {
      await fs.rm(downloads, { recursive: true, force: true });
    }
  });

  it('a file that is not a .svo is refused with a message and leaves the editor', async () => {
    const page = await pageWithServo(site);
    await page.evaluate(stubPickers);
    const angle = await value(page, 'rztrAngle');
    await page.evaluate(() => { window.nextFile = { name: 'short.svo', bytes: [1, 2, 3] }; });
    await page.click('#vgbtnOpen');
    await page.waitForSelector('#dlgAsk[open]');
    assert.notEqual(await text(page, 'lblAsk'), '');
    await page.click('#btnAskNo');
    assert.equal(await value(page, 'rztrAngle'), angle);
  });
});

describe('keyboard', () => {
  it('shows each command shortcut in its tooltip, and Alt+Shift+R reads', async () => {
    const page = await pageWithServo(site);
    assert.match(await page.$eval('#vgbtnRead', (b) => b.title), /\(Alt\+Shift\+R\)$/);
    assert.match(await page.$eval('#vgbtnSave', (b) => b.title), /\(Ctrl\+S\)$/);
    const before = (await logLines(page)).length;
    await page.keyboard.down('Alt');
    await page.keyboard.down('Shift');
    await page.keyboard.press('KeyR');
    await page.keyboard.up('Shift');
    await page.keyboard.up('Alt');
    await waitForLine(page, 'Success read parameter!', before);
  });
});
