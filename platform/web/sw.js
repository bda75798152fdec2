// Keeps a copy of the game so it starts with no network after one visit. The network comes
// first (a new build is picked up at once); the copy answers when it fails.
var CACHE = 'kickrun-v1';
var FILES = ['./', 'index.html', 'page.js', 'kickrun.js', 'kickrun.wasm', 'kickrun.data',
             'manifest.webmanifest', 'icon.png'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.addAll(FILES); })
                    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then(function (response) {
    if (response.ok) {
      var copy = response.clone();
      caches.open(CACHE).then(function (cache) {
        // One copy per file: the page's address is kept without its query.
        var key = new URL(request.url);
        key.search = '';
        return cache.put(key.href, copy);
      });
    }
    return response;
  }).catch(function () {
    return caches.match(request, { ignoreSearch: true }).then(function (hit) {
      return hit || Response.error();
    });
  }));
});
