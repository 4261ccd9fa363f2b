// Faults on the way to the virtual servo end the command that met them with
// its own log line, and never leave the page waiting.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { servoFound, startCore, virtualServo } from './support.mjs';

describe('a fault during a Read', { timeout: 20000 }, () => {
  const cases = [
    // fault, on which exchange of the Read (0: identity, 1 and 2: the image chunks)
    { fault: 'shortReply', after: 0, outcome: 'notIdentified', line: 'Error 02:Please check connect of module!' },
    { fault: 'shortReply', after: 2, outcome: 'imageFailed', line: 'Error 03:Can\'t read parameter!' },
    { fault: 'noReply', after: 1, outcome: 'imageFailed', line: 'Error 03:Can\'t read parameter!' },
  ];
  for (const { fault, after, outcome, line } of cases) {
    it(`${fault} on exchange ${after}: ${outcome}`, async () => {
      const { virtual, core, log } = await servoFound();
      virtual.inject(fault, after);
      const answer = await core.read();
      assert.equal(answer.outcome, outcome);
      assert.equal(log.at(-1), line);
      assert.equal(answer.state.connected, true);
      // The link goes on: the next Read succeeds.
      assert.equal((await core.read()).outcome, 'done');
      core.close();
    });
  }

  it('an unplug in the middle fails the Read, then the adapter\'s removal is announced', async () => {
    const changes = [];
    const { virtual, core, log } = await servoFound({ changed: (state) => changes.push(state) });
    virtual.inject('unplug', 1);
    const answer = await core.read();
    assert.equal(answer.outcome, 'imageFailed');
    await core.idle();
    assert.deepEqual(log.slice(-2), ['Error 03:Can\'t read parameter!', 'Adapter remove!']);
    assert.equal(core.state().connected, false);
    assert.equal(changes.at(-1).connected, false);
    assert.equal((await core.read()).outcome, 'notConnected');
    core.close();
  });

  it('an adapter the browser will not open is said so, and nothing hangs', async () => {
    const virtual = await virtualServo();
    virtual.device.open = async () => { throw new DOMException('Failed to open the device.', 'NotAllowedError'); };
    const { core, log } = await startCore(virtual.hid);
    const state = await core.poll();
    assert.equal(state.cannotOpen, true);
    assert.equal((await core.read()).outcome, 'notConnected', 'the failed poll leaves the link busy');
    assert.equal(log.at(-1), 'Error 01:Please check connect of module!');
    core.close();
  });

  it('an adapter plugged back in is announced again and reads', async () => {
    const { virtual, core, log } = await servoFound();
    virtual.unplug();
    await core.idle();
    assert.equal(log.at(-1), 'Adapter remove!');
    virtual.plug();
    await core.idle();
    assert.deepEqual(log.slice(-2), ['Adapter plug-in!', 'Info:Virtual Servo Adapter']);
    await core.poll();
    assert.equal((await core.read()).outcome, 'done');
    core.close();
  });
});
