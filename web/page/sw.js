// Keeps the page's own files in the browser so that the page loads without the
// network after one visit. Each file is answered from the cache; once the editor
// is up, the page asks for a refresh, which fetches every file again (the server
// answers most with "not modified") and swaps the whole set in only when all came,
// so a visit never mixes files of two versions.

const files = ['index.html', 'boot.js', 'page.js', 'screen.js', 'storage.js', 'style.css', 'roster.js',
  'roster.css', 'leatherfist.js', 'leatherfist.wasm', 'sample/BCDATA1.DAT', 'manifest.webmanifest',
  'icon.svg'];
const prefix = 'leatherfist-page-';

// Every file, or null when one could not be had. A file the server does not have
// (404) is left out, so that a page without one of its parts still works offline.
async function fetchAll(mode) {
  const got = await Promise.all(files.map(async (file) => {
    const response = await fetch(file, { cache: mode });
    if (response.ok) return [file, response];
    if (response.status === 404) return null;
    throw new Error(`${file}: ${response.status}`);
  }));
  return got.filter(Boolean);
}

async function store(responses) {
  const name = `${prefix}${Date.now()}`;
  const cache = await caches.open(name);
  await Promise.all(responses.map(([file, response]) => cache.put(file, response)));
  for (const old of await caches.keys()) {
    if (old.startsWith(prefix) && old !== name) await caches.delete(old);
  }
}

// The set is refreshed at most once a minute, so the first visit, which has just
// fetched every file to install the worker, fetches nothing more.
const refreshAfterMs = 60 * 1000;

async function refresh() {
  const newest = Math.max(0, ...(await caches.keys()).filter((name) => name.startsWith(prefix))
    .map((name) => Number(name.slice(prefix.length))));
  if (Date.now() - newest < refreshAfterMs) return;
  await fetchAll('no-cache').then(store, () => {});
}

self.addEventListener('install', (event) => {
  event.waitUntil(fetchAll('reload').then(store).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('message', (event) => {
  if (event.data === 'refresh') event.waitUntil(refresh());
});

async function answer(request) {
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  const path = url.pathname.slice(scope.pathname.length);
  const file = request.mode === 'navigate' && (path === '' || path === 'index.html') ? 'index.html' : path;
  if (files.includes(file)) {
    for (const name of await caches.keys()) {
      if (!name.startsWith(prefix)) continue;
      const kept = await (await caches.open(name)).match(file);
      if (kept) return kept;
    }
  }
  return fetch(request);
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || !request.url.startsWith(self.registration.scope)) return;
  event.respondWith(answer(request));
});
