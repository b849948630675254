// The site's service worker: it keeps the program (the page, its manifest
// and icons) in a cache named after this version of them, answers from it
// first, and drops the caches of earlier versions.  Nothing else is kept:
// the drill stores nothing of a child's.
const CACHE = '@CACHE@';
const FILES = ['./', 'index.html', 'manifest.webmanifest', 'icons/48.png', 'icons/64.png', 'icons/128.png',
  'icons/256.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('sumwise-') && n !== CACHE)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((hit) => hit ?? fetch(event.request)));
});
