// Reads a MIDI or MidiXML file away from the page, with a core of its own, to know before the page
// opens it whether it would be refused (no notes, too long, no MidiXML, not convertible): a large
// file then never stops the open piece playing, and a refused one never reaches the player.
// Asked {id, name, bytes}; answers {id, refusal} ("" when the file opens).
importScripts('brenvolada-core.js');
const core = BrenvoladaCore({});
addEventListener('message', async ({ data }) => {
  const { refusalOfPiece } = await core;
  postMessage({ id: data.id, refusal: refusalOfPiece(data.name, data.bytes) });
});
