// The service worker: keeps this build of the game in a cache of its own, so
// a second visit starts without the network, and answers from it first.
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
    // Past the HTTP cache: the files must be this build's.
    await cache.addAll(FILES.map((f) => new Request(f, { cache: "reload" })));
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
