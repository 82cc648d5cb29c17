// Says why the editor cannot run where it cannot, before anything else is tried: a
// page opened from a file, where browsers load neither module scripts nor the
// .wasm, or a browser without WebAssembly. A classic script, as it must run there.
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
  if (!why) return;
  document.body.dataset.state = 'unusable';
  problem.textContent = why;
  problem.hidden = false;
})();
