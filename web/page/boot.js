// Says why the editor cannot run where it cannot, before anything else is tried: a
// page opened from a file, where browsers load neither module scripts nor the
// .wasm, or a browser without WebAssembly. A classic script, as it must run there.
// Where the editor can run, this first script to run starts compiling the module,
// so that the compiling goes on while the other scripts run; page.js instantiates it.
'use strict';

(() => {
  const problem = document.getElementById('problem');
  let why = '';
  if (window.location.protocol === 'file:') {
    why = 'This page cannot run from a file on disk: serve this folder over HTTP, for example'
      + ' python3 -m http.server, and open the address it prints.';
  } else if (typeof WebAssembly !== 'object') {
    why = 'This browser cannot run WebAssembly, which the editor needs: open the page in a current'
      + ' Firefox, Chrome, Edge or Safari.';
  }
  if (!why) {
    // The preload in the page's head has the bytes on their way: this is the same
    // request. A server that gives the .wasm another type than application/wasm
    // still works, compiled from the whole file.
    const wasm = () => fetch('leatherfist.wasm', { credentials: 'same-origin' });
    window.leatherfistWasm = WebAssembly.compileStreaming(wasm())
      .catch(() => wasm().then((response) => response.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes)));
    return;
  }
  document.body.dataset.state = 'unusable';
  problem.textContent = why;
  problem.hidden = false;
})();
