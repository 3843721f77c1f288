// The page's first sound: the small SoundFont made from the full one holds every program of bank 0,
// each playing the full set's grand piano zones on samples copied byte for byte, placed inside the
// sample data with the padding the format asks for; a file with no such preset is refused.
//   node web/tests/sf2-piano.mjs [SOUNDFONT]
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { pianoSoundFont } from '../sf2-piano.mjs';

const full = fs.readFileSync(process.argv[2] ?? '/usr/share/sounds/sf2/TimGM6mb.sf2');
const small = pianoSoundFont(full);

function pdta(data) {
  const lists = {};
  const walk = (from, to) => {
    for (let at = from; at + 8 <= to;) {
      const id = data.toString('latin1', at, at + 4);
      const size = data.readUInt32LE(at + 4);
      if (id === 'LIST') walk(at + 12, at + 8 + size); else lists[id] = data.subarray(at + 8, at + 8 + size);
      at += 8 + size + (size & 1);
    }
  };
  walk(12, data.length);
  const rows = (id, size) => Array.from({ length: lists[id].length / size }, (_, i) => lists[id].subarray(i * size, (i + 1) * size));
  return { smpl: lists.smpl, phdr: rows('phdr', 38), shdr: rows('shdr', 46), ibag: rows('ibag', 4), igen: rows('igen', 4) };
}
const s = pdta(small);
const f = pdta(full);
assert.equal(small.toString('latin1', 0, 4), 'RIFF');
assert.equal(small.readUInt32LE(4) + 8, small.length, 'the RIFF size is the file');
assert.ok(small.length < 400 * 1024, `${small.length} bytes: small enough to come with the page`);
const presets = s.phdr.slice(0, -1).map((p) => [p.readUInt16LE(22), p.readUInt16LE(20)]);
assert.deepEqual(presets, Array.from({ length: 128 }, (_, p) => [0, p]), 'every program of bank 0');
assert.equal(s.phdr.at(-1).toString('latin1', 0, 3), 'EOP');
// Each sample where its header says, as in the full set, with 46 silent samples after it.
const named = new Map(f.shdr.map((h) => [h.toString('latin1', 0, 20), h]));
for (const h of s.shdr.slice(0, -1)) {
  const [start, end, loopStart, loopEnd] = [20, 24, 28, 32].map((o) => h.readUInt32LE(o));
  assert.ok(start <= loopStart && loopStart <= loopEnd && loopEnd <= end && (end + 46) * 2 <= s.smpl.length);
  const source = named.get(h.toString('latin1', 0, 20));
  const [fs0, fe] = [20, 24].map((o) => source.readUInt32LE(o));
  assert.ok(s.smpl.subarray(start * 2, end * 2).equals(f.smpl.subarray(fs0 * 2, fe * 2)), 'the same sound');
  assert.ok(s.smpl.subarray(end * 2, (end + 46) * 2).every((b) => b === 0));
  assert.equal(loopStart - start, source.readUInt32LE(28) - fs0, 'the loop where it was');
}
// Every instrument zone's sample is one the file holds.
for (const g of s.igen) if (g.readUInt16LE(0) === 53) assert.ok(g.readUInt16LE(2) < s.shdr.length - 1);
assert.throws(() => pianoSoundFont(full, { bank: 5, program: 0 }), /no preset 5:0/);
assert.throws(() => pianoSoundFont(Buffer.from('RIFF\0\0\0\0WAVE')), /not a SoundFont 2 file/);
console.log(`The first piano: ${(small.length / 1024).toFixed(0)} KB of ${(full.length / 1048576).toFixed(1)} MB, ${s.shdr.length - 1} samples.`);
