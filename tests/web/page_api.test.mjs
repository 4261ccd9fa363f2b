// What the page relies on besides the commands: edits through the rules,
// the core's own poll, asking for the adapter, and the virtual servo's state
// kept between visits.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { servoFound, startCore, virtualServo } from './support.mjs';

describe('edits', { timeout: 20000 }, () => {
  it('follow the controls\' rules: clamp, interlock, enabled states, labels', async () => {
    const { core } = await servoFound();
    let state = await core.change('rztrAngle', 300);
    assert.equal(state.settings.rztrAngle, 255);
    assert.equal(state.labels.lbl2, 'Servo Angle: 255');
    state = await core.change('ckNB', 1);
    assert.equal(state.settings.rztrAngle, 127);
    state = await core.change('ckSSR', 1);
    assert.equal(state.settings.ckSSR, 0, 'narrow band and SSR exclude each other');
    state = await core.change('ckOLpro', 0);
    assert.equal(state.enabled.edtL1Time, false);
    core.close();
  });

  it('refuse what no control takes, and change nothing', async () => {
    const { core } = await servoFound();
    const before = core.state();
    await assert.rejects(core.change('rztrAngle', 1.5), { message: 'angle takes a whole number' });
    await assert.rejects(core.change('cbbLostPPM', 7), { message: /lost_signal has no item 7/ });
    await assert.rejects(core.change('noSuchControl', 1), { message: 'no setting noSuchControl' });
    assert.deepEqual(core.state(), before);
    core.close();
  });

  it('typed and spun overload levels keep what the servo keeps', async () => {
    const { core } = await servoFound();
    await core.change('ckOLpro', 1);
    let state = await core.enter('edtL1Time', 2.0);
    assert.equal(state.settings.edtL1Time, 1.938);
    state = await core.enter('edtL1Time', 99);
    assert.equal(state.settings.edtL1Time, 1.938, 'outside the user range: refused');
    state = await core.step('edtL1Time', 1);
    assert.ok(state.settings.edtL1Time > 1.938);
    await assert.rejects(core.enter('rztrAngle', 3), { message: /no number to type/ });
    core.close();
  });
});

describe('the adapter', { timeout: 20000 }, () => {
  it('the core\'s own poll finds the servo and tells the page', async () => {
    const virtual = await virtualServo();
    let found;
    const servoSeen = new Promise((resolve) => { found = resolve; });
    const { loadCore } = await import(process.env.SERVOPROG_WEB_JS + '/core.js');
    const { readFileSync } = await import('node:fs');
    const core = await loadCore({ changed: (state) => state.family === 'A' && found(state) }, {
      hid: virtual.hid,
      moduleUrl: process.env.SERVOPROG_WEB_BUILD + '/core/servoprog_core.mjs',
      wasmBinary: readFileSync(process.env.SERVOPROG_WEB_BUILD + '/core/servoprog_core.wasm'),
    });
    const state = await servoSeen;
    assert.equal(state.info.cxlblFirm, 'Firmware: V010A03');
    core.close();
  });

  it('one not yet allowed comes with connectAdapter, filtered to the adapter\'s IDs', async () => {
    const virtual = await virtualServo({ granted: false });
    const filters = [];
    const request = virtual.hid.requestDevice.bind(virtual.hid);
    virtual.hid.requestDevice = (options) => {
      filters.push(options.filters);
      return request(options);
    };
    const { core, log } = await startCore(virtual.hid);
    assert.equal(core.state().connected, false);
    const state = await core.connectAdapter();
    assert.deepEqual(filters, [[{ vendorId: 0x0471, productId: 0x13aa }]]);
    assert.equal(state.connected, true);
    assert.deepEqual(log, ['Adapter plug-in!', 'Info:Virtual Servo Adapter']);
    core.close();
  });
});

describe('the virtual servo\'s state', { timeout: 20000 }, () => {
  it('saved after a Write, comes back with what was written', async () => {
    const { virtual, core } = await servoFound();
    await core.change('rztrAngle', 33);
    assert.equal((await core.write()).status, 'written');
    const written = virtual.memory();
    core.close();

    const again = await virtualServo({ state: virtual.saveState() });
    assert.deepEqual(again.memory(), written);
    await assert.rejects(virtualServo({ state: new TextEncoder().encode('{"servo": 5}') }), { message: /servo/ });
  });
});
