// The page offline: everything the page loads is kept in the cache at the
// first visit, and each later request goes to the network first (so a new
// build is never hidden behind an old copy) and to the cache only when the
// network cannot answer.
"use strict";

const CACHE = "velmarond";
const FILES = ["./", "index.html", "page.js", "recordings.js", "velmarond.js", "velmarond.wasm",
               "enter.wav", "manifest.webmanifest", "velmarond-48.png", "velmarond-128.png",
               "velmarond-256.png", "sound.js", "sound-worklet.js"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
  event.respondWith((async () => {
    try {
      const response = await fetch(request);
      if (response.status === 200) {  // not a part of a file (206), nor an error
        // The page's address without its query: one copy of the page whatever
        // seed it was opened with.
        const key = request.mode === "navigate" ? new URL("./", location).href : request;
        const copy = response.clone();
        event.waitUntil(caches.open(CACHE).then((cache) => cache.put(key, copy)));
      }
      return response;
    } catch (error) {
      const cached = request.mode === "navigate"
        ? await caches.match(new URL("./", location).href)
        : await caches.match(request, { ignoreSearch: true });
      if (cached) return cached;
      throw error;
    }
  })());
});
