// "Listen": a hand's voices alone for a few seconds on the chosen output, as the desktop plays them;
// the page times the core's preview. Stop ends every note it began.
export function makeListening({ player, synth, sendTo, say, output: outputName, SYNTH }) {
  const previewing = { timers: [], sounding: new Set(), output: '' };
  function stopListening() {
    for (const t of previewing.timers) clearTimeout(t);
    for (const key of previewing.sounding) sendTo(previewing.output, key >> 8, key & 0xff, 0);
    previewing.timers = [];
    previewing.sounding.clear();
  }
  async function listenTo(first, last) {
    stopListening();
    const messages = player.listen(first, Math.max(first, last));
    if (!messages.length) return;
    const output = outputName();
    if (output === SYNTH) {
      synth.resume();
      await synth.start();
      if (!synth.ready()) { say(`The built-in synthesizer could not start (${synth.failure}): choose a MIDI output.`); return; }
    }
    previewing.output = output;
    const start = performance.now();
    for (const [ms, status, d1, d2] of messages) {
      previewing.timers.push(setTimeout(() => {
        const key = ((status & 0x0f) | 0x80) << 8 | d1;  // the note-off that ends it
        if ((status & 0xf0) === 0x90 && d2 > 0) previewing.sounding.add(key); else previewing.sounding.delete(key);
        sendTo(output, status, d1, d2);
      }, Math.max(0, start + ms - performance.now())));
    }
  }
  return { listenTo, stopListening };
}
