// The page against the virtual servo through a stand-in navigator.hid:
// plug-in, Read, an edit and Write, Save and Open.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { startSite, installVirtualHid, pageWithServo, servoMemory, runCommand, commandEnded, logLines, waitForLine,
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
    assert.match(await text(page, 'cxlblServoName'), new RegExp(`^Servo Name: .*${name}$`));
    // The spin edits as the window writes them: one decimal, then the unit.
    assert.match(await value(page, 'edtL1Time'), /^\d+\.\d S$/);
    assert.match(await value(page, 'edtL1PWM'), /^\d+\.\d %$/);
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
    await commandEnded(page);
    const saved = await page.evaluate(() => window.savedFiles[0]);
    assert.deepEqual(saved.bytes, after.slice(0, imageSize));
  });
});

describe('Open and Save', () => {
  it('Open through the open picker shows a .svo; Save gives back the image it holds', async () => {
    const page = await pageWithServo(site);
    await page.evaluate(stubPickers);
    const image = (await servoMemory(page)).slice(0, imageSize);
    image[at.angle] = image[at.angleCopy] = 77;
    await page.evaluate((bytes) => { window.nextFile = { name: 'edited.svo', bytes }; }, image);
    await page.click('#vgbtnOpen');
    await commandEnded(page);
    assert.equal(await text(page, 'lbl2'), 'Servo Angle: 77');
    assert.equal(await value(page, 'rztrAngle'), '77');
    assert.equal(await text(page, 'lblFile'), 'edited.svo');

    await page.click('#vgbtnSave');
    await commandEnded(page);
    const saved = await page.evaluate(() => window.savedFiles);
    assert.equal(saved.length, 1);
    assert.equal(saved[0].name, 'edited.svo', 'Save offers the name last opened');
    assert.deepEqual(saved[0].bytes, image);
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
      const bytes = (await servoMemory(page)).slice(0, imageSize);
      bytes[at.angle] = bytes[at.angleCopy] = 33;
      const edited = path.join(downloads, 'chosen', 'edited.svo');
      await fs.mkdir(path.dirname(edited));
      await fs.writeFile(edited, Buffer.from(bytes));
      const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#vgbtnOpen')]);
      await chooser.accept([edited]);
      await commandEnded(page);
      assert.equal(await text(page, 'lbl2'), 'Servo Angle: 33');

      await page.click('#vgbtnSave');
      await commandEnded(page);
      // The download lands under the name the page gives it, once whole.
      const file = path.join(downloads, 'edited.svo');
      let saved = null;
      for (let tries = 0; !saved && tries < 1200; ++tries) {
        saved = await fs.readFile(file).catch(() => null);
        if (!saved) await new Promise((resolve) => setTimeout(resolve, 50));
      }
      assert.ok(saved, 'the download arrived');
      assert.deepEqual([...saved], bytes);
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

describe('tooltips', () => {
  it('every setting\'s control has the window\'s tooltip and accessible name, its range put in', async () => {
    const page = await pageWithServo(site);
    const missing = await page.evaluate(() => JSON.parse(document.getElementById('coreSnapshot').textContent).registry
      .filter((entry) => entry.help && document.getElementById(entry.id))
      .filter((entry) => !document.getElementById(entry.id).title || !document.getElementById(entry.id).getAttribute('aria-label'))
      .map((entry) => entry.id));
    assert.deepEqual(missing, []);
    assert.equal(await page.$eval('#rztrPWM', (bar) => bar.title),
      "Sets the motor's drive power from 39.2 % to 100 %: more power gives more torque and speed and draws more current.");
    assert.equal(await page.$eval('#edtL1Time', (edit) => edit.getAttribute('aria-label')), 'Level 1 time');
  });
});

describe('Tab order', () => {
  it('Tab walks the command column, the editor in reading order, then the log, as the window does', async () => {
    const page = await pageWithServo(site);
    // The levels take the focus only while overload protection is on.
    if (!(await page.$eval('#ckOLpro', (box) => box.checked))) await page.click('#ckOLpro');
    await page.waitForFunction(() => !document.getElementById('edtL3PWM').disabled);
    await page.focus('#vgbtnRead');
    const walked = [];
    for (let i = 0; i < 23; ++i) {
      await page.keyboard.press('Tab');
      walked.push(await page.evaluate(() => document.activeElement.id));
    }
    assert.deepEqual(walked, [
      'vgbtnWrite', 'vgbtnOpen', 'vgbtnSave', 'vgbtnUPF', 'vgbtnExit',
      'rztrAngle', 'rztrNeutral', 'rztrPWM', 'rztrDamping', 'rztrSensi',
      'ckSoftStart', 'ckInv', 'ckNB', 'ckSSR', 'cbbLostPPM', 'ckOLpro',
      'edtL1Time', 'edtL1PWM', 'edtL2Time', 'edtL2PWM', 'edtL3Time', 'edtL3PWM',
      'cxm1',
    ]);
  });
});
