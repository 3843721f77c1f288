// Pieces are read first by a worker of their own (reader.js): a file that would be refused is said
// so while the open piece plays on, and one that opens comes with the worker's readings, which the
// page's player takes instead of reading the file again. readingWorker() gives
// readAhead(name, bytes, map, start): a promise of {refusal, readings}, refusal "" when the file
// opens and null when the worker cannot tell (no worker, a worker that failed), readings null when
// there are none. The worker starts with the first file it is asked about, so a page only played
// never loads it.
export function readingWorker() {
  let reader = null;
  const readings = new Map();  // id -> the promise's resolve
  let readingId = 0;
  const none = { refusal: null, readings: null };
  const start = () => {
    reader = new Worker('reader.js');
    reader.addEventListener('message', ({ data }) => { readings.get(data.id)?.(data); readings.delete(data.id); });
    reader.addEventListener('error', () => { for (const done of readings.values()) done(none); readings.clear(); });
  };
  return (name, bytes, map, from) => {
    if (typeof Worker !== 'function') return Promise.resolve(none);
    if (!reader) start();
    const id = ++readingId;
    return new Promise((resolve) => { readings.set(id, resolve); reader.postMessage({ id, name, bytes, map, start: from }); });
  };
}
