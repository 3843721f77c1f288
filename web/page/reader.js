// Reads a MIDI or MidiXML file away from the page, with a core of its own, to know before the page
// opens it whether it would be refused (no notes, too long, no MidiXML, not convertible): a large
// file then never stops the open piece playing, and a refused one never reaches the player.
// Asked {id, name, bytes}; answers {id, refusal}: "" when the file opens, null when this worker
// cannot tell (its core did not load or failed), and the page then opens the file as it would
// without it.
importScripts('brenvolada-core.js');
const core = BrenvoladaCore({}).catch(() => null);
addEventListener('message', async ({ data }) => {
  const loaded = await core;
  let refusal = null;
  try { refusal = loaded ? loaded.refusalOfPiece(data.name, data.bytes) : null; } catch { refusal = null; }
  postMessage({ id: data.id, refusal });
});
