// Puts the page together in web/dist: its own files, the core's module, the npm libraries it needs,
// the SoundFont and the demo piece; then the service worker's list of what to keep offline; then a
// compressed copy of each file beside it (.br, .gz) for web servers that send those as they are.
//   node web/build.mjs BUILD_WASM_DIR SOUNDFONT
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { pianoSoundFont } from './sf2-piano.mjs';

const web = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(web, '..');
const wasm = path.resolve(process.argv[2] ?? path.join(repo, 'build-wasm/bin'));
const soundFont = process.argv[3] ?? '/usr/share/sounds/sf2/TimGM6mb.sf2';
const dist = path.join(web, 'dist');
fs.rmSync(dist, { recursive: true, force: true });
fs.mkdirSync(dist);
const copy = (from, name = path.basename(from)) => fs.copyFileSync(from, path.join(dist, name));
for (const f of fs.readdirSync(path.join(web, 'page'))) if (f !== 'sw.js') copy(path.join(web, 'page', f));
copy(path.join(web, 'src/mxl.js'));
copy(path.join(wasm, 'brenvolada-core.js'));
copy(path.join(wasm, 'brenvolada-core.wasm'));
copy(path.join(web, 'node_modules/fflate/esm/browser.js'), 'fflate.js');
copy(path.join(web, 'node_modules/js-synthesizer/dist/js-synthesizer.min.js'));
copy(path.join(web, 'node_modules/js-synthesizer/dist/js-synthesizer.worklet.min.js'));
copy(path.join(web, 'node_modules/js-synthesizer/externals/libfluidsynth-2.4.6.js'));
copy(soundFont, 'TimGM6mb.sf2');
fs.writeFileSync(path.join(dist, 'piano.sf2'), pianoSoundFont(fs.readFileSync(soundFont)));
copy(path.join(repo, 'examples/ode-to-joy.mid'));

const files = fs.readdirSync(dist).sort();
// The SoundFont is kept offline once the page has fetched it (the service worker would fetch it a
// second time at install); the rest is kept at install from what the browser just fetched.
const keptLater = ['TimGM6mb.sf2'];
const hash = crypto.createHash('sha256');
for (const f of files) hash.update(f).update(fs.readFileSync(path.join(dist, f)));
const sw = fs.readFileSync(path.join(web, 'page/sw.js'), 'utf8')
  .replace('@VERSION@', hash.digest('hex').slice(0, 12))
  .replace('@FILES@', JSON.stringify(['./', ...files.filter((f) => !keptLater.includes(f))]))
  .replace('@LATER@', JSON.stringify(keptLater));
fs.writeFileSync(path.join(dist, 'sw.js'), sw);
const bytes = files.reduce((sum, f) => sum + fs.statSync(path.join(dist, f)).size, 0);
let compressed = 0;
for (const f of [...files, 'sw.js']) {
  const raw = fs.readFileSync(path.join(dist, f));
  const br = zlib.brotliCompressSync(raw, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: raw.length } });
  const gz = zlib.gzipSync(raw, { level: 9 });
  // Only where it pays: a copy barely smaller costs the server a choice for nothing.
  if (br.length < raw.length * 0.95) fs.writeFileSync(path.join(dist, `${f}.br`), br);
  if (gz.length < raw.length * 0.95) fs.writeFileSync(path.join(dist, `${f}.gz`), gz);
  compressed += Math.min(raw.length, br.length);
}
console.log(`web/dist: ${files.length + 1} files, ${(bytes / 1048576).toFixed(1)} MB (${(compressed / 1048576).toFixed(1)} MB compressed)`);
