// The core module through core.js against the virtual servo behind the fake
// navigator.hid: plug-in, Read, the safe Write with its backup, Open and Save.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { recordCommands, servoFound, startCore, stateWithMemory, virtualServo } from './support.mjs';

const CMD_IDENTIFY = 0x8a;
const CMD_READ_MEMORY = 0xcd;
const CMD_WRITE_MEMORY = 0xcb;

// A family-A image unlike the virtual servo's default: every byte the
// editor shows moved, the name and date kept.
function otherImage(virtual) {
  const image = virtual.memory();
  image[4] ^= 0x01;   // the angle's bytes
  image[6] = 0x90;    // neutral
  image[12] = 2;      // sensitivity
  image[37] ^= 0x01;  // a flag
  return image;
}

describe('plug-in and Read', { timeout: 20000 }, () => {
  it('announces the adapter and the servo and fills the state from it', async () => {
    const { core, log } = await servoFound();
    const state = core.state();
    assert.deepEqual(log, ['Adapter plug-in!', 'Info:Virtual Servo Adapter', 'Servo plug-in!']);
    assert.equal(state.connected, true);
    assert.equal(state.family, 'A');
    assert.equal(state.info.cxlblFirm, 'Firmware: V010A03');
    assert.equal(state.info.cxlblServoName, 'Servo Name: QEN VSERVO01');
    assert.equal(state.info.cxlblManuf, 'Manufacture: 2020/3/15');
    assert.equal(state.settings.rztrAngle, 120);
    core.close();
  });

  it('reads the servo\'s bytes: the editor shows what an Open of them shows', async () => {
    const first = await virtualServo();
    const image = otherImage(first);
    const { virtual, core, log } = await servoFound({}, { state: stateWithMemory(first, image) });
    assert.deepEqual(virtual.memory(), image);
    const { core: reference } = await startCore((await virtualServo()).hid);
    await reference.poll();
    const opened = (await reference.open(image, 'servo.svo')).state.settings;

    const { outcome, state } = await core.read();
    assert.equal(outcome, 'done');
    assert.equal(log.at(-1), 'Success read parameter!');
    assert.deepEqual(state.settings, opened);
    assert.notEqual(state.settings.rztrNeutral, core.registry().find((s) => s.id === 'rztrNeutral').initial);
    core.close();
    reference.close();
  });

  it('gives the registry as data, one entry per control', async () => {
    const { core } = await servoFound();
    const registry = core.registry();
    assert.equal(new Set(registry.map((s) => s.id)).size, registry.length);
    const angle = registry.find((s) => s.id === 'rztrAngle');
    assert.deepEqual([angle.page, angle.name, angle.kind, angle.min, angle.max], ['A', 'angle', 'range', 0, 255]);
    const level = registry.find((s) => s.id === 'edtL1Time');
    assert.deepEqual(level.disabledWhile, { id: 'ckOLpro', checked: false });
    // The window's tooltips, with the range the registry gives.
    assert.deepEqual(angle.help, { spoken: 'Servo angle',
      tip: 'Sets how far the servo turns from one end of the stick travel to the other, from 0 to 255 (no unit).' });
    core.close();
  });
});

describe('Write', { timeout: 20000 }, () => {
  it('keeps a backup of the servo first, then leaves the servo as the codec stores the editor', async () => {
    const kept = [];
    const { virtual, core, log } = await servoFound({
      keepBackup: async (backup) => {
        kept.push({ ...backup, servoHeld: virtual.memory() });
        return { name: 'backup-1' };
      },
    });
    const before = virtual.memory();
    await core.change('rztrAngle', 100);
    const result = await core.write();

    assert.equal(result.status, 'written');
    assert.equal(result.backup, 'backup-1');
    assert.equal(log.at(-1), 'Success write parameter!');
    assert.equal(kept.length, 1);
    assert.deepEqual(kept[0].bytes, before);
    assert.deepEqual(kept[0].servoHeld, before, 'kept before anything was written');
    assert.equal(kept[0].family, 'A');
    assert.equal(kept[0].servo.name, 'QEN VSERVO01');
    const after = virtual.memory();
    assert.deepEqual(after, (await core.save()).bytes);
    assert.notDeepEqual(after, before);
    assert.deepEqual(after.slice(64, 72), before.slice(64, 72), 'the name is the servo\'s own');
    core.close();
  });

  it('writes nothing when the backup is refused', async () => {
    let virtualRef;
    const { virtual, core, log } = await servoFound({
      keepBackup: async () => { throw new Error('The browser keeps no more data'); },
    });
    virtualRef = virtual;
    const before = virtualRef.memory();
    const commands = recordCommands(virtual);
    await core.change('rztrAngle', 100);
    const result = await core.write();

    assert.equal(result.status, 'backupFailed');
    assert.equal(result.problem, 'The browser keeps no more data');
    assert.equal(result.backup, null);
    assert.ok(!commands.includes(CMD_WRITE_MEMORY));
    assert.deepEqual(virtual.memory(), before);
    assert.ok(!log.includes('Success write parameter!'));
    core.close();
  });

  it('restores a backup exactly and refuses one of another servo', async () => {
    const { virtual, core } = await servoFound();
    const backup = otherImage(virtual);
    assert.equal((await core.restore(backup, { family: 'A' })).status, 'written');
    assert.deepEqual(virtual.memory(), backup);

    const stranger = backup.slice();
    stranger[64] = 'X'.charCodeAt(0);
    const refused = await core.restore(stranger, { family: 'A' });
    assert.equal(refused.status, 'otherServo');
    assert.match(refused.backupOf, /^QEN XSERVO01/);
    assert.deepEqual(virtual.memory(), backup);
    core.close();
  });
});

describe('Open and Save', { timeout: 20000 }, () => {
  it('saves the shared image as it is with no family, and what was opened', async () => {
    const virtual = await virtualServo({ plugged: false });
    const { core } = await startCore(virtual.hid);
    assert.deepEqual((await core.save()).bytes, new Uint8Array(95));
    const image = Uint8Array.from({ length: 95 }, (_, i) => (i * 37 + 5) & 0xff);
    await core.open(image, 'servo.svo');
    assert.deepEqual((await core.save()).bytes, image);
    core.close();
  });

  it('opens into the editor for a family-A servo, and saves the editor merged', async () => {
    const { virtual, core } = await servoFound();
    const image = otherImage(virtual);
    const { state } = await core.open(image, 'servo.svo');
    assert.equal(state.settings.rztrNeutral, (await (async () => {
      const { core: reader } = await servoFound({}, { state: stateWithMemory(virtual, image) });
      const settings = (await reader.read()).state.settings;
      reader.close();
      return settings;
    })()).rztrNeutral);
    await core.change('rztrAngle', 200);
    const saved = (await core.save()).bytes;
    await core.open(saved, 'saved.svo');
    assert.equal(core.state().settings.rztrAngle, 200);
    core.close();
  });
});

describe('one call at a time', { timeout: 20000 }, () => {
  it('runs calls made at once one after the other, never interleaved', async () => {
    const { virtual, core, log } = await servoFound();
    const commands = recordCommands(virtual);
    const read = core.read();
    const write = core.write();
    const poll = core.poll();
    const [readAnswer, writeAnswer] = await Promise.all([read, write, poll]);
    assert.equal(readAnswer.outcome, 'done');
    assert.equal(writeAnswer.status, 'written');
    assert.deepEqual(commands, [
      CMD_IDENTIFY, CMD_READ_MEMORY, CMD_READ_MEMORY,                     // Read
      CMD_READ_MEMORY, CMD_READ_MEMORY, CMD_WRITE_MEMORY, CMD_WRITE_MEMORY,  // Write
      CMD_READ_MEMORY, CMD_READ_MEMORY,                                   // its verify
      CMD_IDENTIFY,                                                       // the poll
    ]);
    assert.deepEqual(log.slice(-2), ['Success read parameter!', 'Success write parameter!']);
    core.close();
  });
});
