// The WebAssembly core reads every example and corpus file exactly as the desktop's brenvolada-steps
// does: the same JSON, byte for byte, for each option set (steps, two hands, the piece's time, the
// voices). An .mxl archive is unpacked as the page unpacks it; XML is checked by a stand-in for the
// browser's parser (corpus files are well formed: it only has to name the root element).
//   node web/tests/core-equality.mjs BUILD_WASM_DIR NATIVE_STEPS
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { mxlScore } from '../src/mxl.js';
import { checkXml } from './node-xml.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const wasmDir = path.resolve(process.argv[2] ?? path.join(repo, 'build-wasm/bin'));
const native = path.resolve(process.argv[3] ?? path.join(repo, 'build/bin/brenvolada-steps'));

const require = createRequire(import.meta.url);
const BrenvoladaCore = require(path.join(wasmDir, 'brenvolada-core.js'));
const core = await BrenvoladaCore({
  wasmBinary: fs.readFileSync(path.join(wasmDir, 'brenvolada-core.wasm')),
  brvCheckXml: checkXml,
  brvFirstAttribute: () => '',
});

const corpus = path.resolve(repo, '../shared/corpus');
const files = fs.readdirSync(path.join(repo, 'examples'))
  .filter((f) => /\.(mid|midxml)$/.test(f)).map((f) => path.join(repo, 'examples', f));
if (fs.existsSync(corpus)) {
  for (const [folder, pattern] of [['musicxml', /\.xml$/], ['mxl', /\.mxl$/], ['midi', /\.mid$/]])
    for (const f of fs.readdirSync(path.join(corpus, folder)).sort())
      if (pattern.test(f)) files.push(path.join(corpus, folder, f));
} else {
  console.log(`the shared corpus is not at ${corpus}: only the examples are compared`);
}

const optionSets = [[], ['--hands', '1', '2-100'], ['--times'], ['--voices']];
// What a face shows as a piece is played a step a press (the progress line, the piece's name, the
// keys, the roll's boxes): the window's build and the page's core compute one view.
const viewSets = [['--view', '12'], ['--hands', '1', '2-100', '--view', '12']];
let compared = 0;
let views = 0;
const failures = [];
for (const file of files) {
  let bytes = new Uint8Array(fs.readFileSync(file));
  if (file.endsWith('.mxl')) {
    const unpacked = mxlScore(bytes);
    if (unpacked.error) { failures.push(`${file}: ${unpacked.error}`); continue; }
    bytes = unpacked.score;
  }
  for (const options of optionSets) {
    const args = [...options, file];
    const want = spawnSync(native, args, { maxBuffer: 1 << 30 });
    const got = core.steps(args, bytes);
    const same = got.status === want.status && Buffer.from(got.out, 'utf8').equals(want.stdout) &&
      Buffer.from(got.err, 'utf8').equals(want.stderr);
    if (!same) failures.push(`${path.basename(file)} ${options.join(' ')}: the WebAssembly core reads it otherwise`);
    ++compared;
  }
  for (const options of viewSets) {
    const args = [...options, file];
    const want = spawnSync(native, args, { maxBuffer: 1 << 30 });
    const got = core.steps(args, bytes);
    if (want.status !== 0 || got.status !== 0 || !Buffer.from(got.out, 'utf8').equals(want.stdout))
      failures.push(`${path.basename(file)} ${options.join(' ')}: the WebAssembly core shows it otherwise`);
    ++views;
  }
}
if (failures.length) {
  console.error(failures.join('\n'));
  process.exit(1);
}
console.log(`WebAssembly core: ${compared} readings of ${files.length} files equal to the desktop's, byte for byte.`);
console.log(`WebAssembly core: ${views} views (${viewSets[0][1]} presses each) equal to the window's, byte for byte.`);
