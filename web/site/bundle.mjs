// Run by the web_site target once the site is copied (node bundle.mjs SITE):
// makes the page load in as few requests as it can, since each one costs a
// round trip before the editor can be drawn.
//  - the page's script: page.js and every module it imports, each wrapped in
//    a function that returns its exports, in dependency order, put into
//    index.html in place of page.js's <script> (a file of its own was the
//    last request between the parsed page and its editor); the modules stay
//    in js/ for what loads apart (the virtual servo's, on demand). It is a
//    classic script, strict as a module is, at the end of the body: it runs
//    as soon as the parser reaches it, where a module script, even inline,
//    waits for the end of the parse and then for a task of its own, which
//    a busy machine runs behind the core's loading. A module's
//    `import.meta.url` becomes the address its file has in js/;
//  - index.html: the stylesheet and the window's artwork inline. Each
//    picture (<img src="art/x.svg">) becomes its SVG in a span with the
//    img's id, hidden state and alt text: an <img> of SVG costs the browser
//    a document of its own, a good part of the page's start-up. Ids within
//    a picture take its element's id as a prefix, so that the pictures'
//    gradients keep apart in the one document.
//  - index.html also gets the core module's registry and start state
//    (#coreSnapshot), taken from the module itself here under node, so the
//    page draws its editor before the module has loaded in the browser.
// The modules keep to the forms this reads: one-line `import {…} from
// './x.js';` of named exports, and `export` before a function, class or
// const declaration at the start of a line.
import fs from 'node:fs';
import path from 'node:path';
import { createCore } from './js/core.js';

const site = process.argv[2];
const read = (file) => fs.readFileSync(path.join(site, file), 'utf8');
const importLine = /^import\s*\{([^}]*)\}\s*from\s*'\.\/([\w.]+)';$/gm;
const exportLine = /^export\s+((?:async\s+)?(?:function\*?|class|const|let)\s+([\w$]+))/gm;
const moduleVariable = (file) => '__' + file.replace(/\W/g, '_');

const order = [];
function visit(file, trail = []) {
  if (order.includes(file)) return;
  if (trail.includes(file)) throw new Error(`import cycle: ${[...trail, file].join(' -> ')}`);
  const source = read('js/' + file);
  for (const [, , dependency] of source.matchAll(importLine)) visit(dependency, [...trail, file]);
  order.push(file);
}
visit('page.js');

const parts = order.map((file) => {
  const exported = [];
  let body = read('js/' + file)
    .replace(importLine, (_, names, from) =>
      `const {${names.replace(/\s+as\s+/g, ': ')}} = ${moduleVariable(from)};`)
    .replace(exportLine, (_, declaration, name) => {
      exported.push(name);
      return declaration;
    });
  if (/^\s*export\b/m.test(body)) throw new Error(`${file}: an export this bundler does not read`);
  body = body.replaceAll('import.meta.url', `new URL('js/${file}', document.baseURI).href`);
  if (file === 'page.js') return body;
  return `const ${moduleVariable(file)} = (() => {\n${body}\nreturn { ${exported.join(', ')} };\n})();\n`;
});
const script = `// ${order.join(', ')}: see web/site/bundle.mjs\n"use strict";\n(() => {\n` + parts.join('\n') + '})();\n';
if (/<\/script|<!--/i.test(script)) throw new Error('the page\'s script holds text that would end its <script> element');

function inlinePicture(attributes, file) {
  const attribute = (name) => new RegExp(`\\s${name}="([^"]*)"`).exec(attributes)?.[1];
  const id = attribute('id');
  const alt = attribute('alt') ?? '';
  if (!id) throw new Error(`an <img> of ${file} without an id`);
  const svg = read(file)
    .replace(/<\?xml[^>]*>\s*/, '')
    .replace(/\sid="([^"]+)"/g, (_, name) => ` id="${id}-${name}"`)
    .replace(/url\(#([^)]+)\)/g, (_, name) => `url(#${id}-${name})`)
    .replace('<svg', '<svg aria-hidden="true"')
    .trim();
  const role = alt ? ` role="img" aria-label="${alt}"` : ' role="presentation"';
  const hidden = /\shidden(\s|$)/.test(attributes) ? ' hidden' : '';
  return `<span id="${id}" class="art"${role}${hidden}>${svg}</span>`;
}

const pageScript = '<script type="module" src="js/page.js"></script>';
if (!read('index.html').includes(pageScript)) throw new Error(`index.html has no ${pageScript}`);
let page = read('index.html')
  .replace('<link rel="stylesheet" href="css/servoprog.css">',
    () => `<style>\n${read('css/servoprog.css').replaceAll('../art/', 'art/')}</style>`)
  .replace(/<img([^>]*) src="(art\/[\w]+\.svg)"([^>]*)>/g, (_, before, file, after) => inlinePicture(before + after, file))
  .replace(pageScript, () => `<script>\n${script}</script>`);

const coreModule = path.join(site, 'wasm/servoprog_core.mjs');
if (fs.existsSync(coreModule)) {
  const noAdapters = { getDevices: async () => [], addEventListener() {}, removeEventListener() {} };
  const core = await createCore({ hid: noAdapters, moduleUrl: coreModule, wasmBinary: fs.readFileSync(coreModule.replace(/\.mjs$/, '.wasm')) });
  // '<' escaped: the JSON sits inside a <script> element.
  const snapshot = JSON.stringify({ registry: core.registry(), state: core.state() }).replaceAll('<', '\\u003c');
  page = page.replace('<!-- @SNAPSHOT@ -->', `<script type="application/json" id="coreSnapshot">${snapshot}</script>`);
}
fs.writeFileSync(path.join(site, 'index.html'), page);
