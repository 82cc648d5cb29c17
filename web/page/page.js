// The page around the editor: it loads the WebAssembly module, takes the roster from
// the file picker, a drop or the bundled sample into the module's in-memory file
// system, and runs the editor on it. During the run it is the presenter's other half
// (`bridge` below): it draws the rows the presenter hands over, blinks the line
// input's mark, beeps, and keeps the keys typed until the run takes them. After a
// save it offers the saved roster as a download. Nothing goes over the network but
// the page's own files.
'use strict';

const pageCanvas = document.getElementById('page');
const markBlock = document.getElementById('mark');
const frame = document.getElementById('frame');
const pageContext = pageCanvas.getContext('2d', { alpha: false });
const ui = {
  start: document.getElementById('start'),
  drop: document.getElementById('drop'),
  file: document.getElementById('file'),
  sample: document.getElementById('sample'),
  after: document.getElementById('after'),
  outcome: document.getElementById('outcome'),
  download: document.getElementById('download'),
  again: document.getElementById('again'),
  problem: document.getElementById('problem'),
};

const blinkPhaseMs = 530;   // the window's cursor blink
const mostKeysKept = 4096;  // as the editor's own key queue
const largestRoster = 64 * 1024 * 1024;
const endings = ['No changes saved.', 'Changes saved.', 'The editor stopped on an error.',
  'Interrupted with Ctrl+C: nothing was saved.', 'The run ended.'];

// The page's state for people and tests: loading, choosing, starting, running,
// waiting-WHAT (menu, line, money, save), ended.
function setState(state) {
  document.body.dataset.state = state;
}

// Shows the one panel above the page, start or after, or neither during a run.
function showPanel(panel) {
  ui.start.hidden = panel !== ui.start;
  ui.after.hidden = panel !== ui.after;
  fitPage();
}

// --- The canvas, enlarged by whole factors of device pixels ---

// CSS pixels a page pixel.
const view = { scale: 1 };

// The largest whole factor that fits beside what else the page shows just now.
function fitPage() {
  const ratio = window.devicePixelRatio || 1;
  const others = document.querySelector('main').offsetHeight - frame.offsetHeight;
  const room = { width: window.innerWidth - 16, height: window.innerHeight - others - 8 };
  const factor = Math.max(1, Math.floor(Math.min(room.width * ratio / 640, room.height * ratio / 480)));
  view.scale = factor / ratio;
  const cssPixels = (pixels) => `${pixels * view.scale}px`;
  frame.style.width = cssPixels(640);
  frame.style.height = cssPixels(480);
  pageCanvas.style.width = cssPixels(pageCanvas.width);
  pageCanvas.style.height = cssPixels(pageCanvas.height);
  snapToDevicePixels(ratio);
  placeMark();
}

// Centring and the text above can leave the frame between two pixels, where the
// browser would blend neighbouring page pixels. Chromium keeps the page sharp only
// where the frame starts on a whole CSS pixel that is also a whole device pixel,
// so it moves right and down to the nearest such place.
function snapToDevicePixels(ratio) {
  frame.style.left = '0px';
  frame.style.top = '0px';
  const { left, top } = frame.getBoundingClientRect();
  const nudge = (at) => {
    const first = Math.ceil(at - 0.001);
    for (let place = first; place < first + 64; place += 1) {
      if (Math.abs(place * ratio - Math.round(place * ratio)) < 0.001) return place - at;
    }
    return first - at;
  };
  frame.style.left = `${nudge(left)}px`;
  frame.style.top = `${nudge(top)}px`;
}

function watchPixelRatio() {
  matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`)
    .addEventListener('change', () => { fitPage(); watchPixelRatio(); }, { once: true });
}

// --- The cursor mark: a small block over the page, blinking by a timer ---
// Only its own few pixels are painted again at each blink, so a blinking mark costs
// the browser about what a text field's caret does.

const mark = { box: null, timer: 0 };

// Places the mark over its page pixels at the page's present enlargement.
function placeMark() {
  if (!mark.box) return;
  const { scale } = view;
  // The page is as wide as the frame and centred in its height.
  const top = (480 - pageCanvas.height) / 2;
  const { x, y, width, height } = mark.box;
  // A transform, unlike left and width, is not rounded to layout units, so the mark
  // lands on whole device pixels as the page's own pixels do.
  Object.assign(markBlock.style, {
    width: `${width}px`, height: `${height}px`,
    transform: `translate(${x * scale}px, ${(top + y) * scale}px) scale(${scale})`,
  });
}

function showMark(x, y, width, height, rgb, restart) {
  clearInterval(mark.timer);
  mark.timer = 0;
  mark.box = width === 0 ? null : { x, y, width, height };
  markBlock.hidden = !mark.box;
  if (!mark.box) return;
  markBlock.style.background = `#${rgb.toString(16).padStart(6, '0')}`;
  placeMark();
  if (restart) markBlock.classList.add('lit');
  mark.timer = setInterval(() => markBlock.classList.toggle('lit'), blinkPhaseMs);
}

// --- The bell: a short square-wave beep, as the window's ---

const bell = { context: null, soundingUntil: 0, rung: 0, quietTimer: 0 };

function ring(count) {
  bell.rung += count;
  document.body.dataset.bells = String(bell.rung);
  if (!window.AudioContext) return;
  bell.context ??= new AudioContext();
  const audio = bell.context;
  audio.resume();
  let at = Math.max(audio.currentTime, bell.soundingUntil);
  // Held-down keys that each ring must not pile up seconds of beeping.
  for (let i = 0; i < count && at - audio.currentTime < 0.42; i += 1) {
    const tone = new OscillatorNode(audio, { type: 'square', frequency: 800 });
    const gain = new GainNode(audio, { gain: 0.06 });
    tone.connect(gain).connect(audio.destination);
    tone.start(at);
    tone.stop(at + 0.1);
    at += 0.14;
  }
  bell.soundingUntil = at;
  // A running audio context costs the processor even in silence.
  clearTimeout(bell.quietTimer);
  bell.quietTimer = setTimeout(() => audio.suspend(), (at - audio.currentTime) * 1000 + 200);
}

// --- Keys: kept here until the run takes them ---

const keys = { kept: [], wake: null, running: false };

function onKeyDown(event) {
  if (!keys.running || event.metaKey || event.isComposing) return;
  if (['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock'].includes(event.key)) return;
  // During the run every key is the editor's, F5 and Ctrl+R too, so no work is lost.
  event.preventDefault();
  if (keys.kept.length < mostKeysKept) {
    const modifiers = (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.shiftKey ? 4 : 0);
    keys.kept.push({ name: event.key, modifiers });
  }
  setState('running');
  if (keys.wake) {
    const wake = keys.wake;
    keys.wake = null;
    wake();
  }
}

// The presenter's calls into the page (presenters/web/private/page_bridge.cpp).
const bridge = {
  showRows(heap, address, width, height, first, last) {
    if (pageCanvas.height !== height) {
      pageCanvas.height = height;
      fitPage();
    }
    const pixels = new Uint8ClampedArray(heap.buffer, address, width * height * 4);
    pageContext.putImageData(new ImageData(pixels, width, height), 0, 0, 0, first, width, last - first + 1);
    if (!performance.getEntriesByName('first-frame').length) performance.mark('first-frame');
  },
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

// --- A run: the roster in, the editor, the saved roster out ---

let editor = null;
let runs = 0;

function say(problem) {
  ui.problem.textContent = problem;
  ui.problem.hidden = !problem;
}

// The editor looks for BCDATA1.DAT in any letter case; any other name is given that one.
function rosterName(name) {
  return /^bcdata1\.dat$/i.test(name) ? name : 'BCDATA1.DAT';
}

async function run(bytes, name) {
  if (keys.running || !editor) return;
  say('');
  runs += 1;
  const folder = `/run${runs}`;
  const path = `${folder}/${rosterName(name)}`;
  editor.FS.mkdir(folder);
  editor.FS.writeFile(path, bytes);
  showPanel(null);
  if (ui.download.href) URL.revokeObjectURL(ui.download.href);
  ui.download.removeAttribute('href');
  ui.download.hidden = true;
  keys.kept = [];
  keys.running = true;
  setState('running');
  document.activeElement?.blur?.();
  const ending = await editor.ccall('lf_web_run', 'number', ['string'], [folder], { async: true });
  keys.running = false;
  ui.outcome.textContent = endings[ending] ?? '';
  if (ending === 1) offerDownload(editor.FS.readFile(path), rosterName(name));
  editor.FS.unlink(path);
  showPanel(ui.after);
  ui.again.focus();
  setState('ended');
}

function offerDownload(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  ui.download.href = url;
  ui.download.download = name;
  ui.download.textContent = `Download the saved roster (${name})`;
  ui.download.hidden = false;
  ui.download.click();
}

// One run at a time, once the module is there; a roster being read counts as a run.
function canStart() {
  return editor !== null && !keys.running && document.body.dataset.state !== 'starting';
}

// Reads the roster through `read` (bytes and name), then runs the editor on it.
async function startWith(read) {
  if (!canStart()) return;
  setState('starting');
  try {
    const { bytes, name } = await read();
    await run(bytes, name);
  } catch (error) {
    keys.running = false;
    say(error.message);
    showPanel(ui.start);
    setState('choosing');
  }
}

function runFile(file) {
  if (!file) return;
  startWith(async () => {
    if (file.size > largestRoster) throw new Error(`${file.name} is ${file.size} bytes: far too large for a roster.`);
    try {
      return { bytes: new Uint8Array(await file.arrayBuffer()), name: file.name };
    } catch (error) {
      throw new Error(`Could not read ${file.name}: ${error.message}`);
    }
  });
}

function runSample() {
  startWith(async () => {
    const response = await fetch('sample/BCDATA1.DAT');
    if (!response.ok) throw new Error('The sample roster could not be loaded.');
    return { bytes: new Uint8Array(await response.arrayBuffer()), name: 'BCDATA1.DAT' };
  });
}

function listen() {
  document.addEventListener('keydown', onKeyDown);
  // Leaving during a run would lose the edit; the browser asks first.
  window.addEventListener('beforeunload', (event) => {
    if (keys.running) event.preventDefault();
  });
  window.addEventListener('resize', fitPage);
  watchPixelRatio();
  ui.file.addEventListener('change', () => {
    const file = ui.file.files[0];
    ui.file.value = '';
    runFile(file);
  });
  ui.sample.addEventListener('click', runSample);
  ui.again.addEventListener('click', () => {
    showPanel(ui.start);
    setState('choosing');
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    ui.drop.classList.toggle('over', !keys.running);
  });
  document.addEventListener('dragleave', () => ui.drop.classList.remove('over'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    ui.drop.classList.remove('over');
    if (!keys.running) runFile(event.dataTransfer.files[0]);
  });
}

fitPage();
listen();
createEditor({ page: bridge, print: console.log, printErr: console.error }).then((module) => {
  editor = module;
  showPanel(ui.start);
  setState('choosing');
}, (error) => say(`The editor could not be loaded: ${error}`));
