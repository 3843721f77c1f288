// MIDI and MidiXML files are read first by a worker of their own (reader.js): a file that would be
// refused is said so while the open piece plays on, and one that opens is read once more, by the
// player only. readingWorker() gives refusalOf(name, bytes): a promise of the refusal, "" when the
// file opens, null when it cannot tell (no worker, another kind of file, a worker that failed).
export function readingWorker() {
  const reader = typeof Worker === 'function' ? new Worker('reader.js') : null;
  const readings = new Map();  // id -> the promise's resolve
  let readingId = 0;
  reader?.addEventListener('message', ({ data }) => { readings.get(data.id)?.(data.refusal); readings.delete(data.id); });
  reader?.addEventListener('error', () => { for (const done of readings.values()) done(null); readings.clear(); });
  return (name, bytes) => {
    if (!reader || !/\.(mid|midi|kar|midxml|xmid)$/i.test(name)) return Promise.resolve(null);
    const id = ++readingId;
    return new Promise((resolve) => { readings.set(id, resolve); reader.postMessage({ id, name, bytes }); });
  };
}
