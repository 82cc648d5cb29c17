// The page around the editor. It loads the WebAssembly module, takes the roster
// from the game folder or file (written back in place where the browser allows),
// a file picker, a drop or the bundled sample, and runs the editor on it in the
// module's in-memory file system. During the run it is the presenter's other half
// (`bridge` below, drawing through screen.js) and keeps the keys typed on the page
// until the run takes them. A save goes back into the file it came from, or is
// offered as a download. The other parts of the page (the roster table, the
// on-screen keys) use the exports at the end. Nothing goes over the network but the
// page's own files.

import { fitPage, ring, showMark, showRows, watchPixelRatio } from './screen.js';
import {
  canWriteInPlace, findRoster, isRosterName, mayWrite, readHandle, recall, remember, replaceInPlace,
  RosterProblem, saveInPlace,
} from './storage.js';

const $ = (id) => document.getElementById(id);
const pageCanvas = $('page');
const ui = {
  start: $('start'), drop: $('drop'), file: $('file'), openFolder: $('open-folder'),
  openFile: $('open-file'), reopen: $('reopen'), sample: $('sample'), copyBack: $('copy-back'),
  doubt: $('doubt'), doubtText: $('doubt-text'), doubtEdit: $('doubt-edit'), doubtBack: $('doubt-back'),
  after: $('after'), outcome: $('outcome'), savedWhere: $('saved-where'), download: $('download'),
  another: $('another'), again: $('again'), problem: $('problem'), focusHint: $('focus-hint'),
};

const mostKeysKept = 4096;  // as the editor's own key queue
const largestRoster = 64 * 1024 * 1024;
const recordSize = 208;
const endings = ['No changes saved.', 'Changes saved.', 'The editor stopped on an error.',
  'Interrupted with Ctrl+C: nothing was saved.', 'The run ended.'];

// The page's state for people and tests: loading, choosing, starting, doubting,
// running, waiting-WHAT (menu, line, money, save), ended; unusable where it cannot run.
function setState(state) {
  document.body.dataset.state = state;
}

// Shows the one panel above the page (start, doubt or after), or none during a run.
function showPanel(panel) {
  for (const each of [ui.start, ui.doubt, ui.after]) each.hidden = each !== panel;
  fitPage();
}

function say(problem) {
  ui.problem.textContent = problem;
  ui.problem.hidden = !problem;
}

// --- Keys: kept here from the choice of a roster until the run takes them ---

const keys = { kept: [], wake: null, taking: false };

function keep(name, modifiers) {
  if (!keys.taking) return;
  if (keys.kept.length < mostKeysKept) keys.kept.push({ name, modifiers });
  if (document.body.dataset.state.startsWith('waiting-')) setState('running');
  if (keys.wake) {
    const wake = keys.wake;
    keys.wake = null;
    wake();
  }
}

// Only the focused page takes keys; Shift+Tab leaves it, Tab is the editor's.
function onKeyDown(event) {
  if (!keys.taking || event.metaKey || event.isComposing) return;
  if (['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock'].includes(event.key)) return;
  if (event.key === 'Tab' && event.shiftKey) return;
  // During the run every other key is the editor's, F5 and Ctrl+R too, so no work is lost.
  event.preventDefault();
  keep(event.key, (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.shiftKey ? 4 : 0));
}

// The line under the page says where the keys go while a run takes them.
function showFocus() {
  const focused = document.activeElement === pageCanvas;
  ui.focusHint.textContent = focused ? 'Typing goes to the editor; Shift+Tab leaves it.'
    : 'Click the page or press Tab to type into the editor.';
  ui.focusHint.classList.toggle('away', !focused);
  ui.focusHint.hidden = !keys.taking;
}

// The presenter's calls into the page (presenters/web/private/page_bridge.cpp).
const bridge = {
  showRows,
  showMark,
  ring,
  setTitle(title) { document.title = title; },
  takeKey() { return keys.kept.shift(); },
  waitForKey(what) {
    if (keys.kept.length) return Promise.resolve();
    setState(`waiting-${what}`);
    return new Promise((resolve) => { keys.wake = resolve; });
  },
};

// --- The roster: where it came from, and what was read of it ---

// { bytes, name, place: 'folder'|'file'|'memory', file (handle), folderName }
let roster = null;

function publicRoster() {
  return roster && { bytes: roster.bytes, name: roster.name, place: roster.place };
}

function announce() {
  document.dispatchEvent(new CustomEvent('lf-roster', { detail: publicRoster() }));
}

// The editor looks for BCDATA1.DAT in any letter case; any other name is given that one.
function rosterName(name) {
  return isRosterName(name) ? name : 'BCDATA1.DAT';
}

// A roster is a run of 208-byte records whose name is text ending in a 0 before
// the height, and whose weight cell is two decimal digits. Only a length that is no
// whole number of records makes the page look this closely.
function looksLikeRecord(bytes, at) {
  const end = bytes.indexOf(0, at + 3);
  if (end < 0 || end > at + 27 || bytes.length <= at + 28) return false;
  for (let i = at + 2; i < end; i += 1) if (bytes[i] < 0x20 || bytes[i] > 0x7e) return false;
  return (bytes[at + 28] >> 4) <= 9 && (bytes[at + 28] & 15) <= 9;
}

function plausible(bytes) {
  if (bytes.length % recordSize === 0) return true;
  const records = Math.max(1, Math.min(8, Math.floor(bytes.length / recordSize)));
  for (let i = 0; i < records; i += 1) if (!looksLikeRecord(bytes, i * recordSize)) return false;
  return true;
}

// Asks before a run on a file that does not look like a roster; true to go on.
function confirmOdd(name, bytes) {
  ui.doubtText.textContent = `${name} is ${grouped(bytes.length)} bytes, not a whole number`
    + ' of 208-byte boxer records, and does not look like a roster. Editing it may write into a file'
    + ' that is not one.';
  showPanel(ui.doubt);
  setState('doubting');
  ui.doubtBack.focus();
  return new Promise((resolve) => {
    const answer = (yes) => () => {
      ui.doubtEdit.onclick = null;
      ui.doubtBack.onclick = null;
      resolve(yes);
    };
    ui.doubtEdit.onclick = answer(true);
    ui.doubtBack.onclick = answer(false);
  });
}

// --- A run: the roster in, the editor, the saved roster out ---

let editor = null;
let ready;
let runs = 0;

function running() {
  return keys.taking || ['starting', 'doubting'].includes(document.body.dataset.state);
}

function startTaking() {
  keys.kept = [];
  keys.taking = true;
  showPanel(null);
  pageCanvas.focus({ preventScroll: true });
  showFocus();
}

function stopTaking() {
  keys.taking = false;
  keys.kept = [];
  keys.wake = null;
  showFocus();
}

// The roster's bytes as they are now: read again from its file, or kept in memory.
async function freshBytes() {
  if (roster.place === 'memory') return roster.bytes;
  try {
    roster.bytes = await readHandle(roster.file);
  } catch (error) {
    throw new RosterProblem(`Could not read ${roster.name}: ${error.message}`);
  }
  return roster.bytes;
}

// The run going on, until its end is handled; and whether it is being ended for
// another run on the same roster.
let runGoing = null;
let switching = false;

async function run(startRecord) {
  const bytes = roster.bytes;
  if (bytes.length === 0) throw new RosterProblem(`${roster.name}: empty roster, nothing to show.`);
  runs += 1;
  const folder = `/run${runs}`;
  const path = `${folder}/${rosterName(roster.name)}`;
  editor.FS.mkdir(folder);
  editor.FS.writeFile(path, bytes);
  ui.download.hidden = true;
  setState('running');
  const going = editor.ccall('lf_web_run', 'number', ['string', 'number'], [folder, startRecord],
    { async: true });
  runGoing = going;
  const ending = await going;
  runGoing = null;
  stopTaking();
  const saved = ending === 1 ? editor.FS.readFile(path) : null;
  editor.FS.unlink(path);
  editor.FS.rmdir(folder);
  // A run ended for another boxer leaves no outcome: the next run follows at once.
  if (switching) return;
  ui.outcome.textContent = endings[ending] ?? '';
  ui.savedWhere.textContent = '';
  if (saved) await keepSaved(bytes, saved);
  showPanel(ui.after);
  ui.outcome.focus();
  setState('ended');
}

// A save goes into the file it came from, or is offered as a download.
async function keepSaved(before, saved) {
  if (roster.place === 'memory') {
    roster.bytes = saved;
    offerDownload(saved);
    announce();
    return;
  }
  try {
    if (!await mayWrite(roster.file)) {
      throw new RosterProblem(`The browser was not allowed to write ${roster.name}: nothing was written there.`);
    }
    const record = await saveInPlace(roster.file, before, saved);
    ui.savedWhere.textContent = record ? `Boxer ${record} was saved into ${where()}.`
      : `The boxer's values were those in ${where()} already.`;
    await freshBytes().catch(() => { roster.bytes = saved; });
    announce();
  } catch (error) {
    ui.outcome.textContent = 'Not saved.';
    ui.savedWhere.textContent = error instanceof RosterProblem ? error.message
      : `Could not write ${roster.name}: ${error.message}. Nothing was written.`;
  }
}

function where() {
  return roster.place === 'folder' ? `${roster.name} in ${roster.folderName}` : roster.name;
}

function offerDownload(bytes, announceIt = true) {
  const name = rosterName(roster.name);
  if (ui.download.href) URL.revokeObjectURL(ui.download.href);
  ui.download.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  ui.download.download = name;
  ui.download.textContent = `Download the saved roster (${name})`;
  ui.download.hidden = false;
  if (announceIt) {
    ui.savedWhere.textContent = `Copy the downloaded ${name} into the game folder, over the old one,`
      + ' to keep the changes.';
  }
  ui.download.click();
}

// Opens the roster that `open` gives ({ bytes, name, place, ... }) and runs the editor
// on it from the first record; a picker closed without a choice changes nothing.
async function startWith(open) {
  if (running()) return;
  say('');
  setState('starting');
  startTaking();
  try {
    const opened = await open();
    if (opened.bytes.length > 0 && !plausible(opened.bytes)) {
      stopTaking();
      if (!await confirmOdd(opened.name, opened.bytes)) throw new DOMException('', 'AbortError');
      startTaking();
    }
    // A choice made while the module still loads runs once it is there.
    editor ??= await ready;
    roster = opened;
    announce();
    await run(0);
  } catch (error) {
    stopTaking();
    if (error.name !== 'AbortError') say(error.message);
    showPanel(ui.start);
    setState('choosing');
    ui.openFile.focus();
  }
}

// Another run on the roster of the last, read again where it is kept.
async function startAgainOn(startRecord) {
  if (!editor || !roster || running()) return false;
  say('');
  setState('starting');
  startTaking();
  try {
    await freshBytes();
    await run(startRecord);
  } catch (error) {
    stopTaking();
    say(error.message);
    showPanel(ui.after);
    ui.outcome.focus();
    setState('ended');
  }
  return true;
}

async function fromFile(file) {
  if (file.size > largestRoster) throw new RosterProblem(`${file.name} is ${file.size} bytes: far too large for a roster.`);
  try {
    return { bytes: new Uint8Array(await file.arrayBuffer()), name: file.name, place: 'memory' };
  } catch (error) {
    throw new RosterProblem(`Could not read ${file.name}: ${error.message}`);
  }
}

async function fromHandle(file, place, folderName) {
  const bytes = await readHandle(file).catch((error) => {
    throw new RosterProblem(`Could not read ${file.name}: ${error.message}`);
  });
  return { bytes, name: file.name, place, file, folderName };
}

async function pickFolder() {
  const folder = await window.showDirectoryPicker({ id: 'leatherfist-game', mode: 'readwrite' });
  const file = await findRoster(folder);
  await remember({ kind: 'folder', handle: folder, fileName: file.name });
  return fromHandle(file, 'folder', folder.name);
}

async function pickFile() {
  const [file] = await window.showOpenFilePicker({ id: 'leatherfist-roster',
    types: [{ description: 'Leatherfist roster', accept: { 'application/octet-stream': ['.dat'] } }] });
  await remember({ kind: 'file', handle: file, fileName: file.name });
  return fromHandle(file, 'file');
}

// The folder or file of the last visit; the browser may ask to allow it again.
async function reopen() {
  const place = await recall();
  if (!place) throw new RosterProblem('The roster of the last visit is no longer known: open it again.');
  if (!await mayWrite(place.handle)) {
    throw new RosterProblem(`The browser was not allowed to open ${place.handle.name}: open it again.`);
  }
  if (place.kind === 'file') return fromHandle(place.handle, 'file');
  const file = await findRoster(place.handle);
  return fromHandle(file, 'folder', place.handle.name);
}

async function fetchSample() {
  const response = await fetch('sample/BCDATA1.DAT');
  if (!response.ok) throw new RosterProblem('The sample roster could not be loaded.');
  return { bytes: new Uint8Array(await response.arrayBuffer()), name: 'BCDATA1.DAT', place: 'memory' };
}

async function offerReopen(recalled = recall()) {
  const place = await recalled;
  ui.reopen.hidden = !place;
  if (!place) return;
  ui.reopen.textContent = place.kind === 'folder' ? `Open ${place.fileName} from ${place.handle.name} again`
    : `Open ${place.fileName} again`;
}

function showStart() {
  say('');
  showPanel(ui.start);
  setState('choosing');
  ui.drop.querySelector('button:not([hidden])').focus();
  offerReopen().then(fitPage);
}

function listen() {
  pageCanvas.addEventListener('keydown', onKeyDown);
  pageCanvas.addEventListener('focus', showFocus);
  pageCanvas.addEventListener('blur', showFocus);
  // Leaving during a run would lose the edit; the browser asks first.
  window.addEventListener('beforeunload', (event) => {
    if (keys.taking) event.preventDefault();
  });
  window.addEventListener('resize', fitPage);
  watchPixelRatio();
  ui.openFolder.addEventListener('click', () => startWith(pickFolder));
  ui.openFile.addEventListener('click', () => {
    if (canWriteInPlace) startWith(pickFile);
    else ui.file.click();
  });
  ui.reopen.addEventListener('click', () => startWith(reopen));
  ui.file.addEventListener('change', () => {
    const file = ui.file.files[0];
    ui.file.value = '';
    if (file) startWith(() => fromFile(file));
  });
  ui.sample.addEventListener('click', () => startWith(fetchSample));
  ui.another.addEventListener('click', () => startAgainOn(0));
  ui.again.addEventListener('click', showStart);
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    ui.drop.classList.toggle('over', !running());
  });
  document.addEventListener('dragleave', () => ui.drop.classList.remove('over'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    ui.drop.classList.remove('over');
    const file = event.dataTransfer.files[0];
    if (file && !running()) startWith(() => fromFile(file));
  });
}

// The page's own files stay in the browser for the next visit, offline too; the
// worker then looks for newer ones once the editor is up.
function keepOffline() {
  if (!navigator.serviceWorker) return;
  navigator.serviceWorker.register('sw.js').then(() => navigator.serviceWorker.ready)
    .then((registration) => registration.active?.postMessage('refresh'), () => {});
}

// The module boot.js began to compile, instantiated with the imports the generated
// loader hands over; a failure ends the load as the loader's own would.
function instantiateFrom(compiling) {
  let failed;
  const failure = new Promise((resolve, reject) => { failed = reject; });
  const instantiateWasm = (imports, receive) => {
    compiling.then((compiled) => WebAssembly.instantiate(compiled, imports)
      .then((instance) => receive(instance, compiled))).catch(failed);
    return {};
  };
  return { instantiateWasm, failure };
}

function begin() {
  // The last visit's roster is looked up while the module loads, not after it.
  const recalled = recall();
  ui.openFolder.hidden = !canWriteInPlace;
  ui.copyBack.hidden = canWriteInPlace;
  fitPage();
  listen();
  const options = { page: bridge, print: console.log, printErr: console.error };
  if (window.leatherfistWasm) {
    const { instantiateWasm, failure } = instantiateFrom(window.leatherfistWasm);
    ready = Promise.race([failure, createEditor({ ...options, instantiateWasm })]);
  } else {
    ready = createEditor(options);
  }
  // The choice is offered at once; what is chosen runs when the module is ready.
  offerReopen(recalled).catch(() => {}).then(fitPage);
  showPanel(ui.start);
  setState('choosing');
  ready.then((module) => {
    editor ??= module;
    keepOffline();
  }, (error) => say(`The editor could not be loaded: ${error}`));
}

// boot.js says why where the page cannot run (opened from a file, no WebAssembly).
if (!window.leatherfistUnusable) begin();

// --- For the other parts of the page ---

// A count with commas between its thousands, as English writes it. Not through
// toLocaleString: a page's first use of the browser's number formatting costs it
// tens of milliseconds, just after the first frame.
export function grouped(count) {
  return String(count).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

export function whenReady() {
  return ready ?? Promise.reject(new Error('The editor cannot run in this page.'));
}

export function currentRoster() {
  return publicRoster();
}

// A run on the roster opened last, from record `startRecord` (0 or 1 for the first).
// A run waiting at its menu has nothing to lose: it is ended as Esc there ends it, and
// the new one starts. A run in the middle of an edit is left alone (false).
export async function startRun({ startRecord = 0 } = {}) {
  if (runGoing && document.body.dataset.state === 'waiting-menu' && keys.kept.length === 0) {
    switching = true;
    keep('Escape', 0);
    try {
      await runGoing;
      // The ended run's own clean-up comes first.
      await new Promise((settled) => setTimeout(settled, 0));
    } finally {
      switching = false;
    }
    return startAgainOn(startRecord);
  }
  return startAgainOn(startRecord);
}

// Writes a whole new roster where the roster opened last came from, with the check a
// save makes, or offers it as a download where the page cannot write in place.
export async function replaceRoster(bytes, { reason = 'The new roster' } = {}) {
  if (!roster) throw new RosterProblem('No roster is open.');
  if (running()) throw new RosterProblem('The editor is running: end its run first.');
  if (roster.place === 'memory') {
    roster.bytes = bytes;
    offerDownload(bytes, false);
    announce();
    return { written: 'download', message: `${reason} was offered as a download: copy`
      + ` ${rosterName(roster.name)} into the game folder, over the old one, to keep it.` };
  }
  if (!await mayWrite(roster.file)) {
    throw new RosterProblem(`The browser was not allowed to write ${roster.name}: nothing was written.`);
  }
  await replaceInPlace(roster.file, roster.bytes, bytes);
  roster.bytes = bytes;
  announce();
  return { written: 'in-place', message: `${reason} was written into ${where()}.` };
}

// A key for the editor, as if typed on the focused page (the on-screen keys).
export function pushKey(name, modifiers = 0) {
  keep(name, modifiers);
}
