// The service worker: keeps this build of the game in a cache of its own, so
// a second visit starts without the network, and answers from it first.
// The page registers it after its first frame.
// web/assemble.py writes in the build's name and its files; a new build is a
// new worker, which fills a new cache, then drops every older one.
"use strict";

const BUILD = "@BUILD@";
const FILES = /*@FILES@*/[];
const PREFIX = "crush-";
const CACHE = PREFIX + BUILD;

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Each file asked again with its validator: the files must be this
    // build's, and the page registers the worker once it has downloaded
    // them, so each of those comes back from the HTTP cache after a 304
    // without a body; only what the page never fetched crosses the wire.
    await cache.addAll(FILES.map((f) => new Request(f, { cache: "no-cache" })));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // "?scene=..." picks a scene inside the same page.
    const hit = await cache.match(request, { ignoreSearch: request.mode === "navigate", ignoreVary: true });
    return hit || fetch(request);
  })());
});
