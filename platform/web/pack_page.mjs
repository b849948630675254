// Moves the page's WebAssembly out of the loader's data: address to the
// page's start, deflated, so that it is inflated before the loader is read,
// and the page is half the size to read.  A browser
// that cannot inflate it itself gets the inflater given here, kept at the
// page's end as text, with its licence notice, and run only there.  The
// loader's script is minified once more, its own names too: a smaller script
// is compiled sooner, before the program can start.
//
//   node pack_page.mjs PAGE.html INFLATER.js NOTICE MINIFIER.cjs   (the page rewritten in place)
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import zlib from 'node:zlib';

const [pagePath, inflaterPath, noticePath, minifierPath] = process.argv.slice(2);
const page = readFileSync(pagePath, 'utf8');
const inflater = readFileSync(inflaterPath, 'utf8').trimEnd();
const notice = readFileSync(noticePath, 'utf8').trimEnd();
const PLACES = ['@SUMWISE_WASM@', '@SUMWISE_INFLATER@', '@SUMWISE_INFLATER_NOTICE@'];
const EMBEDDED = /(data:application\/octet-stream;base64,)([A-Za-z0-9+/=]+)/g;
// The loader's script block, as the linker writes it.
const LOADER = /(<script>\n)(var Module=[^]*?)(\n<\/script>)/g;

function fail(why) {
  console.error(why);
  process.exit(1);
}
const embedded = [...page.matchAll(EMBEDDED)];
if (embedded.length !== 1) fail(`${pagePath}: expected one embedded WebAssembly, found ${embedded.length}`);
for (const place of PLACES) {
  const found = page.split(place).length - 1;
  if (found !== 1) fail(`${pagePath}: expected one ${place}, found ${found}`);
}
// Either would end its block early or change how the rest of it is read.
if (/<\/script|<!--/i.test(inflater)) fail(`${inflaterPath}: cannot be kept in a script block as it is`);
if (/--!?>/.test(notice)) fail(`${noticePath}: cannot be kept in a comment as it is`);

const wasm = Buffer.from(embedded[0][2], 'base64');
const packed = zlib.deflateRawSync(wasm, { level: 9 }).toString('base64');
// The loader keeps an empty data: address: it reads nothing from it.
const rest = page.replace(EMBEDDED, '$1');
const loaders = [...rest.matchAll(LOADER)];
if (loaders.length !== 1) fail(`${pagePath}: expected one loader script, found ${loaders.length}`);
// Its names are its own: the page's other scripts meet it only through
// globals it does not declare (the compiled program, pako) and `window`.
const { minify } = createRequire(import.meta.url)(minifierPath);
const loader = (await minify(loaders[0][2], { toplevel: true, compress: { passes: 2 } })).code;
if (/<\/script|<!--/i.test(loader)) fail(`${pagePath}: the minified loader cannot be kept in a script block`);
// (The texts are put in by functions, so that no `$` in them is read as a pattern.)
const texts = [packed, inflater, notice];
writeFileSync(pagePath, PLACES.reduce((text, place, i) => text.replace(place, () => texts[i]),
  rest.replace(LOADER, (_, open, _code, close) => open + loader + close)));
