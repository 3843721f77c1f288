// The last eight pieces opened, kept in the browser (IndexedDB): their bytes and their maps.
const kKeep = 8;
function database() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open('brenvolada', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('pieces', { keyPath: 'name' });
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}
function done(request) {
  return new Promise((resolve, reject) => { request.onsuccess = () => resolve(request.result); request.onerror = () => reject(request.error); });
}
export async function rememberPiece(name, bytes, map) {
  try {
    const db = await database();
    const store = db.transaction('pieces', 'readwrite').objectStore('pieces');
    await done(store.put({ name, bytes, map, when: Date.now() }));
    const all = (await done(store.getAll())).sort((a, b) => b.when - a.when);
    for (const old of all.slice(kKeep)) store.delete(old.name);
  } catch { /* private browsing: nothing is remembered */ }
}
export async function recentPieces() {
  try {
    const db = await database();
    const all = await done(db.transaction('pieces').objectStore('pieces').getAll());
    return all.sort((a, b) => b.when - a.when).map((p) => p.name);
  } catch { return []; }
}
export async function recalledPiece(name) {
  if (!name) return null;
  try { return await done((await database()).transaction('pieces').objectStore('pieces').get(name)); } catch { return null; }
}

// The line that offers, a press away, the piece played last (openAgain(name)) and the demo
// (playDemo()); the page removes it (class "offer") once a piece is open.
export function offerOfPieces(names, openAgain, playDemo) {
  const line = document.createElement('p');
  line.className = 'offer';
  const offer = (words, open) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = words;
    button.addEventListener('click', open);
    return button;
  };
  line.append('Welcome back: ');
  if (names[0]) line.append(offer(`Open "${names[0]}" again`, () => openAgain(names[0])), ' ');
  line.append(offer('Play the demo', playDemo));
  return line;
}
