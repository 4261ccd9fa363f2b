// Run by the web_site target once the site is copied (node bundle.mjs SITE):
// makes the page load in as few requests as it can, since each one costs a
// round trip before the editor can be drawn.
//  - js/servoprog.js: page.js and every module it imports, each wrapped in a
//    function that returns its exports, in dependency order; the modules stay
//    beside it for what loads apart (the virtual servo's, on demand);
//  - index.html: the stylesheet and the window's artwork inline, the bundle
//    in place of page.js, and preloads for it and the core module's
//    script (index.html's first script fetches its code). Each
//    picture (<img src="art/x.svg">) becomes its SVG in a span with the
//    img's id, hidden state and alt text: an <img> of SVG costs the browser
//    a document of its own, a good part of the page's start-up. Ids within
//    a picture take its element's id as a prefix, so that the pictures'
//    gradients keep apart in the one document.
// The modules keep to the forms this reads: one-line `import {…} from
// './x.js';` of named exports, and `export` before a function, class or
// const declaration at the start of a line.
import fs from 'node:fs';
import path from 'node:path';

const site = process.argv[2];
const js = path.join(site, 'js');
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
  const body = read('js/' + file)
    .replace(importLine, (_, names, from) =>
      `const {${names.replace(/\s+as\s+/g, ': ')}} = ${moduleVariable(from)};`)
    .replace(exportLine, (_, declaration, name) => {
      exported.push(name);
      return declaration;
    });
  if (/^\s*export\b/m.test(body)) throw new Error(`${file}: an export this bundler does not read`);
  if (file === 'page.js') return body;
  return `const ${moduleVariable(file)} = (() => {\n${body}\nreturn { ${exported.join(', ')} };\n})();\n`;
});
fs.writeFileSync(path.join(js, 'servoprog.js'), `// ${order.join(', ')}: see web/site/bundle.mjs\n` + parts.join('\n'));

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

let page = read('index.html')
  .replace('<link rel="stylesheet" href="css/servoprog.css">',
    () => `<style>\n${read('css/servoprog.css').replaceAll('../art/', 'art/')}</style>`)
  .replace(/<img([^>]*) src="(art\/[\w]+\.svg)"([^>]*)>/g, (_, before, file, after) => inlinePicture(before + after, file))
  .replace('src="js/page.js"', 'src="js/servoprog.js"');
const preloads = ['<link rel="modulepreload" href="js/servoprog.js">'];
// The .wasm: index.html's first script fetches it.
for (const file of fs.readdirSync(path.join(site, 'wasm')).filter((f) => f.startsWith('servoprog_core') && f.endsWith('.mjs')))
  preloads.push(`<link rel="modulepreload" href="wasm/${file}">`);
page = page.replace('<!-- @PRELOADS@ -->\n', preloads.join('\n') + '\n');
fs.writeFileSync(path.join(site, 'index.html'), page);
