// Puts the page together in web/dist: its own files, the core's module, the npm libraries it needs,
// the SoundFont and the demo piece; then the service worker's list of what to keep offline.
//   node web/build.mjs BUILD_WASM_DIR SOUNDFONT
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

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
copy(path.join(web, 'node_modules/js-synthesizer/externals/libfluidsynth-2.4.6.js'));
copy(soundFont, 'TimGM6mb.sf2');
copy(path.join(repo, 'examples/ode-to-joy.mid'));

const files = fs.readdirSync(dist).sort();
const hash = crypto.createHash('sha256');
for (const f of files) hash.update(f).update(fs.readFileSync(path.join(dist, f)));
const sw = fs.readFileSync(path.join(web, 'page/sw.js'), 'utf8')
  .replace('@VERSION@', hash.digest('hex').slice(0, 12))
  .replace('@FILES@', JSON.stringify(['./', ...files]));
fs.writeFileSync(path.join(dist, 'sw.js'), sw);
const bytes = files.reduce((sum, f) => sum + fs.statSync(path.join(dist, f)).size, 0);
console.log(`web/dist: ${files.length + 1} files, ${(bytes / 1048576).toFixed(1)} MB`);
