// Moves the page's WebAssembly out of the loader's data: address into the
// page's first script, deflated, so that it is compiled while the rest of
// the page is still read, and the page is half the size to read.
//
//   node pack_page.mjs PAGE.html   (rewritten in place)
import { readFileSync, writeFileSync } from 'node:fs';
import zlib from 'node:zlib';

const [pagePath] = process.argv.slice(2);
const page = readFileSync(pagePath, 'utf8');
const PLACE = '@SUMWISE_WASM@';
const EMBEDDED = /(data:application\/octet-stream;base64,)([A-Za-z0-9+/=]+)/g;

const embedded = [...page.matchAll(EMBEDDED)];
const places = page.split(PLACE).length - 1;
if (embedded.length !== 1 || places !== 1) {
  console.error(`${pagePath}: expected one embedded WebAssembly and one ${PLACE}, ` +
    `found ${embedded.length} and ${places}`);
  process.exit(1);
}
const wasm = Buffer.from(embedded[0][2], 'base64');
const packed = zlib.deflateRawSync(wasm, { level: 9 }).toString('base64');
// The loader keeps an empty data: address: it reads nothing from it.
writeFileSync(pagePath, page.replace(EMBEDDED, '$1').replace(PLACE, packed));
