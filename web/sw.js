// The page's offline copy: every file of this version (scripts/web-build writes the list and the
// version in) is cached when the worker installs, and served from that cache first. A new
// version is a new worker with a cache of its own; once it is in charge, the old caches go.
const VERSION = '@VERSION@';
const FILES = ['./'] /*@FILES@*/;
const CACHE = 'cupful-' + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    // Checked with the server (a file the browser has already is not sent again).
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('cupful-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  // A page address with a query (?arg=…, ?script=…) is still the page.
  const key = request.mode === 'navigate' ? './' : request;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(key, { ignoreSearch: request.mode === 'navigate' }))
    .then((hit) => hit || fetch(request)));
});
