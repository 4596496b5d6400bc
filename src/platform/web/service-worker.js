// The game's offline copy. Installing keeps every file of this build (the page, the game, its
// packed files, the songs, the icons) in a cache named after the build; the page is then served
// from it, so the game starts and plays as a guest with no connection. Anything else (the
// server's requests) goes to the network; when that fails, a copy kept in any cache answers if
// there is one, else the request fails as it would without this worker. A new build brings a
// new worker, which takes over once the game's pages have closed and drops the older caches.
var VERSION = '@GIRA_VERSION@';
var FILES = @GIRA_FILES@;
var CACHE = 'gira-' + VERSION;

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(CACHE).then(function(cache) {
    return cache.addAll(FILES.map(function(f) { return new Request(f, {cache: 'reload'}); }));
  }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(n) {
      return n.indexOf('gira-') === 0 && n !== CACHE;
    }).map(function(n) { return caches.delete(n); }));
  }).then(function() { return self.clients.claim(); }));
});

// The build's own files by their path below the worker's folder ('' for the folder itself).
var scope = new URL('./', self.location.href).href;
var kept = {};
FILES.forEach(function(f) { kept[new URL(f, scope).href] = true; });

self.addEventListener('fetch', function(event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  // The page itself, whatever its query (?script=...), is the kept index.html.
  var plain = url.origin + url.pathname;
  if (request.mode === 'navigate' && (plain === scope || plain === scope + 'index.html')) {
    event.respondWith(caches.match(scope + 'index.html', {cacheName: CACHE}).then(function(hit) {
      return hit || fetch(request);
    }));
    return;
  }
  if (kept[plain] && url.search === '') {
    event.respondWith(caches.match(plain, {cacheName: CACHE}).then(function(hit) {
      return hit || fetch(request);
    }));
    return;
  }
  event.respondWith(fetch(request).catch(function(error) {
    return caches.match(request).then(function(hit) {
      if (hit) return hit;
      throw error;
    });
  }));
});
