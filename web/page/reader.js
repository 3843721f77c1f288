// Reads a piece away from the page, with a core and a player of its own, so that a large file never
// stops the open piece playing: it says whether the page would refuse a MIDI or MidiXML file (no
// notes, too long, no MidiXML, not convertible), and opens every other file as the page's player
// would, from where that player stands (`start`), keeping its readings for the page to take.
// Asked {id, name, bytes, map, start}; answers {id, refusal, readings}: refusal "" when the file
// opens, null when this worker cannot tell (its core did not load or failed), and the page then
// opens the file as it would without it; readings null when there are none to take.
importScripts('brenvolada-core.js');
const core = BrenvoladaCore({}).catch(() => null);
let player = null;  // reads ahead only: it never plays and never speaks
addEventListener('message', async ({ data }) => {
  const loaded = await core;
  let refusal = null;
  let readings = null;
  try {
    if (loaded) {
      refusal = /\.(mid|midi|kar|midxml|xmid)$/i.test(data.name) ? loaded.refusalOfPiece(data.name, data.bytes) : '';
      if (refusal === '' && data.start) {
        player ??= new loaded.Player({});
        const read = player.readAhead(data.name, data.bytes, data.map, data.start);
        readings = read.length ? read : null;
      }
    }
  } catch { refusal = null; readings = null; }
  postMessage({ id: data.id, refusal, readings }, readings ? [readings.buffer] : []);
});
