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
