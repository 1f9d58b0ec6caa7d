// The service worker: keeps a copy of the whole game so it starts and plays
// offline once it has been loaded. The build fills in the file list and a
// version made from the files' contents; a new version is fetched whole
// beside the old one and replaces it once complete.
'use strict';

const VERSION = '__VERSION__';
const FILES = __FILES__;
const CACHE = 'gyrelle-' + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches
      .open(CACHE)
      // Revalidated, not refetched: what the page just loaded is reused when unchanged.
      .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' }))))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('gyrelle-') && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()),
  );
});

// Cache first: every file of a version belongs with the others, so mixing a
// cached page with a fresher module from the network is never wanted.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    caches.open(CACHE).then(async (cache) => {
      const hit = await cache.match(request, { ignoreSearch: true });
      if (hit) return hit;
      try {
        const response = await fetch(request);
        // What the offline copy leaves out (the sounds of the other format,
        // the icons, the painting worker, the licences) is kept once fetched.
        if (response.ok && /\/(sounds\/[^/]+\.mp3|icons\/[^/]+|licences\/[^/]+|js\/paint_worker\.js)$/.test(new URL(request.url).pathname))
          cache.put(request, response.clone());
        return response;
      } catch (error) {
        // Offline and not kept: a page load still gets the game.
        if (request.mode === 'navigate') {
          const page = await cache.match('./');
          if (page) return page;
        }
        throw error;
      }
    }),
  );
});
