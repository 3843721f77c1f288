// What opening a piece costs the page's own thread, with and without the reading worker's readings:
// the page's player opening the file itself, against taking what a second core (as the worker has)
// read ahead. Median of five openings each, in milliseconds; a generated 2000-bar MIDI file and the
// corpus's score-and-MIDI pairs when they are there.
//   node bench/page_opening.mjs [BUILD_WASM_DIR]
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { checkXml } from '../web/tests/node-xml.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const wasmDir = path.resolve(process.argv[2] ?? path.join(repo, 'build-wasm/bin'));
const require = createRequire(import.meta.url);
const load = () => require(path.join(wasmDir, 'brenvolada-core.js'))({
  wasmBinary: fs.readFileSync(path.join(wasmDir, 'brenvolada-core.wasm')), brvCheckXml: checkXml,
});
const page = new (await load()).Player({});
const worker = new (await load()).Player({});
page.setDevices(['Computer keyboard'], ['Built-in synthesizer']);
page.choose(0, 0);

// A quaver run of `bars` 4/4 bars.
function midiOfBars(bars) {
  const events = [];
  for (let bar = 0; bar < bars; ++bar)
    for (let i = 0; i < 8; ++i) events.push(0x00, 0x90, 60 + ((bar + i) % 12), 80, 0x3c, 0x80, 60 + ((bar + i) % 12), 0);
  events.push(0x00, 0xff, 0x2f, 0x00);
  const n = events.length;
  return new Uint8Array([...Buffer.from('MThd'), 0, 0, 0, 6, 0, 0, 0, 1, 0, 120, ...Buffer.from('MTrk'),
    (n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255, ...events]);
}

const pieces = [['2000 bars.mid', midiOfBars(2000)]];
const pairs = path.resolve(repo, '../shared/corpus/pairs');
if (fs.existsSync(pairs))
  for (const f of fs.readdirSync(pairs).sort()) pieces.push([f, new Uint8Array(fs.readFileSync(path.join(pairs, f)))]);
else console.log(`(no corpus pairs at ${pairs}: the generated file only)`);

const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const timed = (f) => { const t = performance.now(); f(); return performance.now() - t; };
console.log('| piece | page reads it (ms) | page takes the worker\'s reading (ms) | worker (ms) |');
console.log('|---|---|---|---|');
for (const [name, bytes] of pieces) {
  const alone = [], taking = [], ahead = [];
  for (let round = 0; round < 5; ++round) {
    alone.push(timed(() => page.open(name, bytes, null, true)));
    let readings;
    const start = page.readingStart(name);
    ahead.push(timed(() => { readings = worker.readAhead(name, bytes, null, start); }));
    taking.push(timed(() => { page.takeReadings(readings); page.open(name, bytes, null, true); }));
    if (page.readingsTaken() !== 1) throw new Error(`${name}: the reading ahead was not taken`);
  }
  console.log(`| ${name} | ${median(alone).toFixed(1)} | ${median(taking).toFixed(1)} | ${median(ahead).toFixed(1)} |`);
}
