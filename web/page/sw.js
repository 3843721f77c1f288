// Works offline once loaded: every file of the page is kept, the network only for what the cache
// lacks. A new build has a new name, so it replaces the old. Nothing is downloaded twice: at install
// the files are asked for again with the browser's copy's tag, so those the page just fetched cost
// a "not modified". The full SoundFont is kept once the worker is active, even if the player left
// at once: asked for the same way, it costs nothing more when the page fetched it first (the
// browser lets one request wait for the other's copy).
const CACHE = 'brenvolada-@VERSION@';
const FILES = @FILES@;
const LATER = @LATER@;
const fresh = (file) => new Request(file, { cache: 'no-cache' });
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map(fresh))).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim())
    .then(() => keepLater()));
});
function keepLater() {
  return caches.open(CACHE).then((cache) => Promise.all(LATER.map(async (file) => {
    if (!(await cache.match(file))) await cache.add(fresh(file)).catch(() => {});  // tried again by the page's fetch
  })));
}
const later = (url) => LATER.some((f) => new URL(f, self.registration.scope).href === url.split('?')[0]);
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.match(event.request, { ignoreSearch: true }).then((hit) => hit ?? fetch(event.request).then((response) => {
    if (response.ok && later(event.request.url)) {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(event.request, copy));
    }
    return response;
  })));
});
// The page fetched a file kept later before this worker answered it: keep the browser's copy.
self.addEventListener('message', (event) => {
  const file = event.data?.keep;
  if (!LATER.includes(file)) return;
  event.waitUntil(caches.open(CACHE).then(async (cache) => {
    if (!(await cache.match(file))) await cache.add(fresh(file));
  }));
});
