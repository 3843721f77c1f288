// MIDI and MidiXML files are read first by a worker of their own (reader.js): a file that would be
// refused is said so while the open piece plays on, and one that opens is read once more, by the
// player only. readingWorker() gives refusalOf(name, bytes): a promise of the refusal, "" when the
// file opens, null when it cannot tell (no worker, another kind of file, a worker that failed).
// The worker starts with the first file it is asked about, so a page only played never loads it.
export function readingWorker() {
  let reader = null;
  const readings = new Map();  // id -> the promise's resolve
  let readingId = 0;
  const start = () => {
    reader = new Worker('reader.js');
    reader.addEventListener('message', ({ data }) => { readings.get(data.id)?.(data.refusal); readings.delete(data.id); });
    reader.addEventListener('error', () => { for (const done of readings.values()) done(null); readings.clear(); });
  };
  return (name, bytes) => {
    if (typeof Worker !== 'function' || !/\.(mid|midi|kar|midxml|xmid)$/i.test(name)) return Promise.resolve(null);
    if (!reader) start();
    const id = ++readingId;
    return new Promise((resolve) => { readings.set(id, resolve); reader.postMessage({ id, name, bytes }); });
  };
}
