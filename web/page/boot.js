// The page's first script, run in the head before anything else of the page is
// parsed or styled: where the editor can run, it starts compiling the module from
// the preload's bytes at once, so that the compiling goes on while the rest of the
// page arrives; page.js instantiates it. Where it cannot, it says why once the
// page is parsed: a page opened from a file, where browsers load neither module
// scripts nor the .wasm, or a browser without WebAssembly. A classic script, as it
// must run there.
'use strict';

(() => {
  let why = '';
  if (window.location.protocol === 'file:') {
    why = 'This page cannot run from a file on disk: serve this folder over HTTP, for example'
      + ' python3 -m http.server, and open the address it prints.';
  } else if (typeof WebAssembly !== 'object') {
    why = 'This browser cannot run WebAssembly, which the editor needs: open the page in a current'
      + ' Firefox, Chrome, Edge or Safari.';
  }
  if (!why) {
    // The preload above this script has the bytes on their way: this is the same
    // request. A server that gives the .wasm another type than application/wasm
    // still works, compiled from the whole file.
    const wasm = () => fetch('leatherfist.wasm', { credentials: 'same-origin' });
    window.leatherfistWasm = WebAssembly.compileStreaming(wasm())
      .catch(() => wasm().then((response) => response.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes)));
    return;
  }
  // page.js, which runs before the page's DOMContentLoaded, starts nothing then.
  window.leatherfistUnusable = why;
  document.addEventListener('DOMContentLoaded', () => {
    const problem = document.getElementById('problem');
    document.body.dataset.state = 'unusable';
    problem.textContent = why;
    problem.hidden = false;
  });
})();
