// Keeps the whole site in the browser's cache at the first visit, so that
// the page opens with no network afterwards (the songs are in IndexedDB
// already). The build writes the list of files and a version made of
// their contents (host/web/site_worker.cmake): a changed site is a new
// worker, which fetches it anew and drops the old copy.
"use strict";

const version = "@VERSION@";
const files = [@FILES@];
const cacheName = "tavri-" + version;

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches.open(cacheName)
      .then((cache) => cache.addAll(files.map((f) => new Request(f, { cache: "reload" }))))
      .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith("tavri-") && n !== cacheName)
        .map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// The site's own files from the cache (the address's options aside), the
// network for anything else.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    caches.open(cacheName)
      .then((cache) => cache.match(request, { ignoreSearch: true }))
      .then((kept) => kept || fetch(request)));
});
