// The browser edition's speed and size goals, each as a ratio measured in one
// run (bench/README.md has the figures):
//   - the core module's .mjs and .wasm, gzip -9, beside the 200 KB goal;
//   - Read and the safe Write (backup, write, verify) through core.js, the
//     page's WebHID path and the virtual servo, each beside its mandated
//     pauses taken as plain timers in the same run (Read: 25 ms before the
//     identity, 25 ms after it, 25 ms before each image chunk = 4 pauses;
//     Write: 25 ms before each of the read-back's, the write's and the
//     verify's chunks = 6), interleaved, medians;
//   - an emulated update of one package from the click to "Success Update!"
//     beside `servoctl --emulate=FILE update` of the same package, the whole
//     run, both with the virtual servo's state in a file.
//
// node bench/web/ratios.mjs build/wasm [build/release/cli/servoctl] [repetitions]
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

import { makeListing, makePackage } from '../../tests/web/packages.mjs';

const [buildArg = 'build/wasm', servoctl, repetitionsArg = '15'] = process.argv.slice(2);
const web = join(resolve(buildArg), 'web');
const scripts = resolve(new URL('../../web/site/js', import.meta.url).pathname);
const repetitions = Number(repetitionsArg);

const { loadCore } = await import(join(scripts, 'core.js'));
const { createVirtualHid } = await import(join(scripts, 'virtual_hid.js'));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const pause = (ms) => new Promise((done) => setTimeout(done, ms));
async function timed(work) {
  const start = performance.now();
  await work();
  return performance.now() - start;
}

// Size.
const gzipped = ['servoprog_core.mjs', 'servoprog_core.wasm']
  .map((name) => gzipSync(readFileSync(join(web, 'core', name)), { level: 9 }).length);
const total = gzipped[0] + gzipped[1];
console.log(`Core module, gzip -9: js ${(gzipped[0] / 1000).toFixed(1)} KB + wasm ${(gzipped[1] / 1000).toFixed(1)} KB` +
  ` = ${(total / 1000).toFixed(1)} KB, ${(total / 200000).toFixed(2)}x the 200 KB goal`);

// Read and Write.
async function session() {
  const virtual = await createVirtualHid({
    moduleUrl: join(web, 'emulator/servoprog_emulator.mjs'),
    wasmBinary: readFileSync(join(web, 'emulator/servoprog_emulator.wasm')),
  });
  const core = await loadCore({ keepBackup: async () => ({ name: 'bench' }) }, {
    hid: virtual.hid,
    moduleUrl: join(web, 'core/servoprog_core.mjs'),
    wasmBinary: readFileSync(join(web, 'core/servoprog_core.wasm')),
    pollInterval: 0,
  });
  await core.poll();
  return { virtual, core };
}

const { virtual, core } = await session();
const times = { read: [], readPauses: [], write: [], writePauses: [] };
for (let i = 0; i < repetitions; i++) {
  times.read.push(await timed(async () => {
    if ((await core.read()).outcome !== 'done') throw new Error('Read failed');
  }));
  times.readPauses.push(await timed(async () => { for (let p = 0; p < 4; p++) await pause(25); }));
  await core.change('rztrAngle', 100 + (i % 2));
  times.write.push(await timed(async () => {
    if ((await core.write()).status !== 'written') throw new Error('Write failed');
  }));
  times.writePauses.push(await timed(async () => { for (let p = 0; p < 6; p++) await pause(25); }));
}
for (const [name, command, pauses, nominal] of [['Read', 'read', 'readPauses', 100], ['Write', 'write', 'writePauses', 150]]) {
  const ours = median(times[command]);
  const reference = median(times[pauses]);
  console.log(`${name}: ${ours.toFixed(1)} ms, its pauses as timers ${reference.toFixed(1)} ms: ` +
    `${(ours / reference).toFixed(2)}x (${(ours / nominal).toFixed(2)}x the nominal ${nominal} ms)`);
}
core.close();

// Update.
if (servoctl) {
  const folder = mkdtempSync(join(tmpdir(), 'servoprog-web-bench-'));
  try {
    for (const records of [960, 3840]) {  // 15 and 60 KiB of flash
      const listing = makeListing(records);
      const packageBytes = makePackage(listing);
      const packageFile = join(folder, `package-${records}.sfw`);
      writeFileSync(packageFile, packageBytes);
      const ours = [];
      const theirs = [];
      for (let i = 0; i < Math.max(3, Math.floor(repetitions / 3)); i++) {
        const stateFile = join(folder, `servo-${i}.json`);
        theirs.push(await timed(async () => {
          const run = spawnSync(servoctl, ['--quiet', `--emulate=${stateFile}`, 'update', packageFile]);
          if (run.status !== 0) throw new Error(`servoctl update failed: ${run.stderr}`);
        }));
        const { core: updater } = await session();
        ours.push(await timed(async () => {
          if (!(await updater.update(packageBytes)).ok) throw new Error('update failed');
        }));
        updater.close();
      }
      const lines = listing.split('\r\n').length - 1;
      console.log(`Update, ${lines} lines: ${median(ours).toFixed(1)} ms, servoctl ${median(theirs).toFixed(1)} ms: ` +
        `${(median(ours) / median(theirs)).toFixed(2)}x`);
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
