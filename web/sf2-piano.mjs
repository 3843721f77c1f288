// A small SoundFont for the page's first sound: one preset of a General MIDI SoundFont (its grand
// piano) with only the samples that preset plays, answering every program of bank 0, so whatever a
// piece asks for sounds at once while the full set loads. Percussion (bank 128) is left out: a drum
// part is better silent for a moment than played as pitched piano notes.
//   pianoSoundFont(bytes, { bank = 0, program = 0 }) -> Buffer
// Only what a SoundFont 2 file holds is read (RIFF 'sfbk': INFO, sdta/smpl, pdta's nine lists); a
// file without the preset is an error, never a SoundFont that stays silent.

const sizes = { phdr: 38, pbag: 4, pmod: 10, pgen: 4, inst: 22, ibag: 4, imod: 10, igen: 4, shdr: 46 };
const kInstrument = 41;  // the generator that names a zone's instrument
const kSampleId = 53;    // ... and an instrument zone's sample
const kSamplePad = 46;   // the zero samples the format asks for after each sample

function chunksOf(data, from, to) {
  const out = new Map();
  for (let at = from; at + 8 <= to;) {
    const id = data.toString('latin1', at, at + 4);
    const size = data.readUInt32LE(at + 4);
    out.set(id === 'LIST' ? `LIST:${data.toString('latin1', at + 8, at + 12)}` : id, { at: at + 8, size });
    at += 8 + size + (size & 1);
  }
  return out;
}

function records(data, chunk, size) {
  const out = [];
  for (let at = chunk.at; at + size <= chunk.at + chunk.size; at += size) out.push(data.subarray(at, at + size));
  return out;
}

function chunk(id, body) {
  const head = Buffer.alloc(8);
  head.write(id, 0, 'latin1');
  head.writeUInt32LE(body.length, 4);
  return Buffer.concat([head, body, Buffer.alloc(body.length & 1)]);
}
// A list's closing record: its name, and where its bags end (none for the samples' list).
function closing(size, name, bagField = null, bags = 0) {
  const record = Buffer.alloc(size);
  record.write(name, 0, 'latin1');
  if (bagField !== null) record.writeUInt16LE(bags, bagField);
  return record;
}
const list = (type, parts) => chunk('LIST', Buffer.concat([Buffer.from(type, 'latin1'), ...parts]));

export function pianoSoundFont(data, { bank = 0, program = 0 } = {}) {
  if (data.toString('latin1', 0, 4) !== 'RIFF' || data.toString('latin1', 8, 12) !== 'sfbk') throw new Error('not a SoundFont 2 file');
  const top = chunksOf(data, 12, data.length);
  const sdta = top.get('LIST:sdta');
  const pdta = top.get('LIST:pdta');
  if (!sdta || !pdta) throw new Error('a SoundFont without its sample or preset data');
  const smpl = chunksOf(data, sdta.at + 4, sdta.at + sdta.size).get('smpl');
  const lists = chunksOf(data, pdta.at + 4, pdta.at + pdta.size);
  const table = {};
  for (const [name, size] of Object.entries(sizes)) {
    if (!lists.has(name)) throw new Error(`a SoundFont without its ${name} list`);
    table[name] = records(data, lists.get(name), size);
  }
  const { phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr } = table;
  const presetAt = phdr.findIndex((p, i) => i < phdr.length - 1 && p.readUInt16LE(20) === program && p.readUInt16LE(22) === bank);
  if (presetAt < 0) throw new Error(`no preset ${bank}:${program} in the SoundFont`);

  // A zone's generators and modulators: [first, next) of each, from its bag and the bag after.
  const zone = (bags, b) => ({ gens: [bags[b].readUInt16LE(0), bags[b + 1].readUInt16LE(0)], mods: [bags[b].readUInt16LE(2), bags[b + 1].readUInt16LE(2)] });
  const presetZones = [];
  for (let b = phdr[presetAt].readUInt16LE(24); b < phdr[presetAt + 1].readUInt16LE(24); ++b) presetZones.push(zone(pbag, b));

  // The instruments the preset plays and the samples they play, renumbered in order of use.
  const instruments = new Map();
  const samples = new Map();
  const use = (map, index) => { if (!map.has(index)) map.set(index, map.size); return map.get(index); };
  for (const z of presetZones) {
    for (let g = z.gens[0]; g < z.gens[1]; ++g) if (pgen[g].readUInt16LE(0) === kInstrument) use(instruments, pgen[g].readUInt16LE(2));
  }
  const instrumentZones = new Map();
  for (const i of instruments.keys()) {
    const zones = [];
    for (let b = inst[i].readUInt16LE(20); b < inst[i + 1].readUInt16LE(20); ++b) {
      const z = zone(ibag, b);
      for (let g = z.gens[0]; g < z.gens[1]; ++g) if (igen[g].readUInt16LE(0) === kSampleId) use(samples, igen[g].readUInt16LE(2));
      zones.push(z);
    }
    instrumentZones.set(i, zones);
  }
  for (const s of [...samples.keys()]) {
    const type = shdr[s].readUInt16LE(44);
    if (type === 2 || type === 4) use(samples, shdr[s].readUInt16LE(42));  // the other side of a stereo pair
  }

  // The samples' data, each with its padding, and their headers moved to where it now lies.
  const sampleData = [];
  const headers = [];
  let offset = 0;
  for (const s of samples.keys()) {
    const h = Buffer.from(shdr[s]);
    const start = h.readUInt32LE(20), end = h.readUInt32LE(24);
    if (end < start || (end + kSamplePad) * 2 > smpl.size) throw new Error(`sample ${s} lies outside the sample data`);
    sampleData.push(data.subarray(smpl.at + start * 2, smpl.at + end * 2), Buffer.alloc(kSamplePad * 2));
    const moved = offset - start;
    for (const field of [20, 24, 28, 32]) h.writeUInt32LE(h.readUInt32LE(field) + moved, field);
    h.writeUInt16LE(samples.get(h.readUInt16LE(42)) ?? 0, 42);
    headers.push(h);
    offset += end - start + kSamplePad;
  }
  headers.push(closing(sizes.shdr, 'EOS'));

  // Zones copied with their generators and modulators, the references renumbered.
  const out = { bag: [], gen: [], mod: [] };
  const copyZone = (z, gens, mods, target, renumber) => {
    const bag = Buffer.alloc(4);
    bag.writeUInt16LE(target.gen.length, 0);
    bag.writeUInt16LE(target.mod.length, 2);
    target.bag.push(bag);
    for (let g = z.gens[0]; g < z.gens[1]; ++g) {
      const gen = Buffer.from(gens[g]);
      if (gen.readUInt16LE(0) === renumber.oper) gen.writeUInt16LE(renumber.map.get(gen.readUInt16LE(2)), 2);
      target.gen.push(gen);
    }
    for (let m = z.mods[0]; m < z.mods[1]; ++m) target.mod.push(Buffer.from(mods[m]));
  };
  const terminal = (target) => {
    const bag = Buffer.alloc(4);
    bag.writeUInt16LE(target.gen.length, 0);
    bag.writeUInt16LE(target.mod.length, 2);
    target.bag.push(bag);
    target.gen.push(Buffer.alloc(4));
    target.mod.push(Buffer.alloc(10));
  };

  const instOut = { bag: [], gen: [], mod: [] };
  const instHeaders = [];
  for (const [i, zones] of instrumentZones) {
    const h = Buffer.from(inst[i]);
    h.writeUInt16LE(instOut.bag.length, 20);
    instHeaders.push(h);
    for (const z of zones) copyZone(z, igen, imod, instOut, { oper: kSampleId, map: samples });
  }
  instHeaders.push(closing(sizes.inst, 'EOI', 20, instOut.bag.length));
  terminal(instOut);

  const presetHeaders = [];
  for (let p = 0; p < 128; ++p) {
    const h = Buffer.from(phdr[presetAt]);
    h.writeUInt16LE(p, 20);
    h.writeUInt16LE(0, 22);
    h.writeUInt16LE(out.bag.length, 24);
    presetHeaders.push(h);
    for (const z of presetZones) copyZone(z, pgen, pmod, out, { oper: kInstrument, map: instruments });
  }
  presetHeaders.push(closing(sizes.phdr, 'EOP', 24, out.bag.length));
  terminal(out);

  const info = top.get('LIST:INFO');
  const infoParts = chunksOf(data, info.at + 4, info.at + info.size);
  const ifil = data.subarray(infoParts.get('ifil').at, infoParts.get('ifil').at + 4);
  const name = Buffer.from('Brenvolada first piano\0\0', 'latin1');
  const body = Buffer.concat([
    Buffer.from('sfbk', 'latin1'),
    list('INFO', [chunk('ifil', ifil), chunk('isng', Buffer.from('EMU8000\0', 'latin1')), chunk('INAM', name)]),
    list('sdta', [chunk('smpl', Buffer.concat(sampleData))]),
    list('pdta', [
      chunk('phdr', Buffer.concat(presetHeaders)), chunk('pbag', Buffer.concat(out.bag)),
      chunk('pmod', Buffer.concat(out.mod)), chunk('pgen', Buffer.concat(out.gen)),
      chunk('inst', Buffer.concat(instHeaders)), chunk('ibag', Buffer.concat(instOut.bag)),
      chunk('imod', Buffer.concat(instOut.mod)), chunk('igen', Buffer.concat(instOut.gen)),
      chunk('shdr', Buffer.concat(headers)),
    ]),
  ]);
  return chunk('RIFF', body);
}
