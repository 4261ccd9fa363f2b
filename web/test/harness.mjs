// The browser tests' harness: one static server on the assembled site and
// one headless Chromium per test file, a fresh browser context (its own
// IndexedDB, service workers and permissions) per page.
import puppeteer from 'puppeteer-core';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const siteDir = process.env.SERVOPROG_SITE ?? path.resolve(here, '../../build/wasm/site');
export const chromium = process.env.CHROMIUM ?? '/usr/bin/chromium';
// Long enough for a slow, busy machine; a hang shows up as this failure.
export const patience = 60_000;

export async function startSite() {
  const server = await serve(siteDir, 0);
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
    protocolTimeout: patience,
  });
  const origin = `http://127.0.0.1:${server.address().port}`;
  let serving = true;
  const stopServing = () => {
    if (!serving) return Promise.resolve();
    serving = false;
    const closed = new Promise((resolve) => server.close(resolve));
    server.closeAllConnections();
    return closed;
  };
  return {
    origin,
    browser,
    // The server goes, and the connections the browser keeps open with it.
    stopServing,
    async close() {
      await browser.close();
      await stopServing();
    },
  };
}

// A page in a context of its own, not yet at an address. `setup` (a
// function or a list of them) runs before any of the page's scripts
// (evaluateOnNewDocument).
export async function newPage(site, { setup } = {}) {
  const context = await site.browser.createBrowserContext();
  const page = await context.newPage();
  page.setDefaultTimeout(patience);
  await page.setViewport({ width: 700, height: 660 });
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  for (const script of [setup ?? []].flat()) await page.evaluateOnNewDocument(script);
  page.context = context;
  return page;
}

// The page at `address`, once its core has started.
export async function openPage(site, address = '/', options = {}) {
  const page = await newPage(site, options);
  await page.goto(site.origin + address);
  await coreStarted(page);
  return page;
}

// The page is drawn before its core module has started; the tests begin
// once it has, as a user's commands would have waited for it.
export async function coreStarted(page) {
  await page.waitForFunction(() => document.documentElement.dataset.core);
  const [ready, core] = await page.evaluate(() => [document.documentElement.dataset.ready, document.documentElement.dataset.core]);
  if (ready !== 'true' || core !== 'started')
    throw new Error('the page did not start: ' + (await page.$eval('#pageError', (e) => e.textContent)));
}

export const logLines = (page) => page.$eval('#cxm1', (log) => (log.value === '' ? [] : log.value.split('\n')));

// Waits until the log holds `line` (after `from` lines); resolves to the lines.
export async function waitForLine(page, line, from = 0) {
  await page.waitForFunction((want, skip) => document.getElementById('cxm1').value.split('\n').slice(skip).includes(want),
    {}, line, from);
  return logLines(page);
}

export const text = (page, id) => page.$eval('#' + id, (e) => e.textContent);
export const value = (page, id) => page.$eval('#' + id, (e) => (e.type === 'checkbox' ? e.checked : e.value));

// Runs in the page before its scripts: a navigator.hid whose one adapter is
// the virtual servo (virtual_hid.js), so the page's own WebHID path runs
// against it. The servo is window.virtualServo (a promise), for the test to
// inspect. window.faultOn = {command, fault} injects `fault` into the next
// exchange whose report carries `command` (its byte 1), whatever poll ticks
// run meanwhile.
export function installVirtualHid() {
  const servo = import('/js/virtual_hid.js').then((m) => m.createVirtualHid());
  window.virtualServo = servo;
  window.faultOn = null;
  servo.then((virtual) => {
    const device = virtual.device;
    const send = device.sendReport.bind(device);
    device.sendReport = (reportId, data) => {
      const bytes = new Uint8Array(data.buffer ?? data, data.byteOffset ?? 0);
      if (window.faultOn && bytes[0] === window.faultOn.command) {
        virtual.inject(window.faultOn.fault, 0);
        window.faultOn = null;
      }
      return send(reportId, data);
    };
  });
  const hid = {
    requestDevice: async (options) => (await servo).hid.requestDevice(options),
    getDevices: async () => (await servo).hid.getDevices(),
    addEventListener: (type, listener) => { servo.then((s) => s.hid.addEventListener(type, listener)); },
    removeEventListener: (type, listener) => { servo.then((s) => s.hid.removeEventListener(type, listener)); },
  };
  Object.defineProperty(Navigator.prototype, 'hid', { configurable: true, get: () => hid });
}

// The page with the virtual servo plugged in and its image read by the poll.
export async function pageWithServo(site) {
  const page = await openPage(site, '/', { setup: installVirtualHid });
  await waitForLine(page, 'Servo plug-in!');
  return page;
}

export const servoMemory = (page) => page.evaluate(async () => Array.from((await window.virtualServo).memory()));

// Clicks a command button, waits until the command has ended, and checks
// that the log gained `line`; resolves to the lines it gained.
export async function runCommand(page, button, line) {
  const before = (await logLines(page)).length;
  await page.click('#' + button);
  await commandEnded(page);
  return (await waitForLine(page, line, before)).slice(before);
}

// The page marks the window busy from a command's click to its end.
export async function commandEnded(page) {
  await page.waitForFunction(() => !document.getElementById('Form1').hasAttribute('aria-busy'));
}
