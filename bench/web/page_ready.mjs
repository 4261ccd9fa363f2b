// Page ready beside a minimal page, in one headless Chromium run:
//   node bench/web/page_ready.mjs [ROUNDS]      (after cmake --build --preset wasm)
// Ready is the page's own mark "servoprog-ready", set once the editor is
// drawn and the core listens for the adapter (WebHID's connect events and
// the adapters already allowed); the minimal page sets it once an empty
// WebAssembly module is instantiated. Each round loads each page once, in
// alternating order, in a fresh browser context (no cache, no service
// worker), and times navigation start to the mark. Prints the medians'
// ratio, and beside it when servoprog's core module had started (its mark
// "servoprog-core-started": the commands and adapter events that came
// before it waited for it in the core's queue).
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from '../../web/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js';
import { serve } from '../../web/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const rounds = Number(process.argv[2] ?? 15);
const site = await serve(process.env.SERVOPROG_SITE ?? path.resolve(here, '../../build/wasm/site'), 0);
const minimal = await serve(path.join(here, 'minimal'), 0);
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'] });

async function readyTime(server) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 700, height: 660 });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => document.documentElement.dataset.ready, { timeout: 60_000 });
  if (server === site) await page.waitForFunction(() => document.documentElement.dataset.core, { timeout: 60_000 });
  const [ready, started] = await page.evaluate(() => ['servoprog-ready', 'servoprog-core-started']
    .map((mark) => performance.getEntriesByName(mark)[0]?.startTime));
  await context.close();
  return { ready, started };
}

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const ours = [];
const reference = [];
await readyTime(site);  // warm the browser and the disk cache once
await readyTime(minimal);
for (let i = 0; i < rounds; ++i) {
  if (i % 2) { ours.push(await readyTime(site)); reference.push(await readyTime(minimal)); }
  else { reference.push(await readyTime(minimal)); ours.push(await readyTime(site)); }
}
await browser.close();
site.close();
minimal.close();
const ready = median(ours.map((load) => load.ready));
const referenceReady = median(reference.map((load) => load.ready));
const started = median(ours.map((load) => load.started));
console.log(`page ready, median of ${rounds}: servoprog ${ready.toFixed(1)} ms, minimal ${referenceReady.toFixed(1)} ms,` +
  ` ratio ${(ready / referenceReady).toFixed(2)}x (goal <= 1.5x); servoprog's core started` +
  ` ${started.toFixed(1)} ms (${(started / referenceReady).toFixed(2)}x)`);
