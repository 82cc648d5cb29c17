// Prints the browser build's figures, each beside its floor measured in the same
// run and browser, as the median and spread (lowest to highest) of several runs and
// the ratio of the medians; the goals are printed, not checked:
//   - the module's size, .wasm and .js gzip together (a size has no floor run);
//   - load to first frame, cold (a fresh browser context each run) and again (a
//     second load in the context, from the service worker's cache once the page
//     has one), against a page that is only a text field, loaded the same way;
//   - idle processor use in the line input, against a focused text field whose
//     caret blinks as the line input's mark does, and at the menu against a blank
//     page;
//   - key to frame, against a key typed into a text field.
// The loads run in Chromium and Firefox, idle and keys in Chromium (in Firefox too
// with LF_BENCH_FIREFOX=all).
//
//   node web/bench/measure.mjs [build/web]
//
// LF_RUNS sets the runs of each figure (7), LF_IDLE_SECONDS the length of one idle
// reading (8), LF_BROWSERS the browsers (chromium,firefox).
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { browserNames, launch, settle, typeKeys } from '../test/browser.mjs';
import { serve } from '../test/server.mjs';
import { idleRuns } from './idle_reading.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const webFolder = resolve(process.argv[2] ?? join(root, 'build/web'));
const runs = Math.max(5, Number(process.env.LF_RUNS ?? 7));
const idleSeconds = Number(process.env.LF_IDLE_SECONDS ?? 8);
const browsers = process.env.LF_BROWSERS?.split(',').filter(Boolean) ?? browserNames;
const sampleBoxers = readFileSync(join(root, 'sample/BCDATA1.DAT')).length / 208;
const sizeGoal = 110_000;

// The floors: the least a page can do for the same figure.
const floors = {
  '/bench/text-field.html': '<!doctype html><meta charset="utf-8"><title>Text field</title><input autofocus>',
  '/bench/blank.html': '<!doctype html><meta charset="utf-8"><title>Blank</title>',
};

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const bytes = (value) => value.toLocaleString('en-US');

// One figure: each side's median and spread, and the ratio of its median to the
// floor's, the last side.
function printFigure(title, sides, unit, goal) {
  console.log(`${title} (median, lowest to highest, ratio to the floor${goal ? `; goal at most ${goal}` : ''})`);
  const rows = sides.map(([label, values], index) => [index === sides.length - 1 ? `floor: ${label}` : label, values]);
  const width = Math.max(...rows.map(([label]) => label.length));
  const floor = median(sides.at(-1)[1]);
  const decimals = unit === 'ms' ? 1 : 2;
  for (const [index, [label, values]] of rows.entries()) {
    const [low, high] = [Math.min(...values), Math.max(...values)];
    const ratio = index === rows.length - 1 ? '' : `  ${(median(values) / floor).toFixed(2)}`;
    console.log(`  ${label.padEnd(width)}  ${median(values).toFixed(decimals).padStart(7)} ${unit}`
      + `  ${low.toFixed(decimals)} to ${high.toFixed(decimals)}, ${values.length} runs${ratio}`);
  }
}

function sizes() {
  const gzip = (name) => gzipSync(readFileSync(join(webFolder, name)), { level: 9 }).length;
  console.log('sizes (gzip at level 9; a size has no floor run)');
  const pageFiles = readdirSync(webFolder).filter((name) => !name.startsWith('leatherfist.')
    && /\.(html|js|css|webmanifest|svg)$/.test(name)).sort();
  for (const name of ['leatherfist.wasm', 'leatherfist.js', ...pageFiles]) {
    console.log(`  ${name.padEnd(22)} ${bytes(readFileSync(join(webFolder, name)).length).padStart(9)} bytes,`
      + ` ${bytes(gzip(name)).padStart(7)} gzip`);
  }
  const module = gzip('leatherfist.wasm') + gzip('leatherfist.js');
  console.log(`  .wasm + .js gzip: ${bytes(module)} bytes, ${(module / sizeGoal).toFixed(2)} of the goal`
    + ` (at most ${bytes(sizeGoal)})`);
}

// Notes, in the page and from its start: when the document was parsed and shown,
// when the page first offered a roster (it then takes the sample at once, as a
// click would), when the first canvas upload was shown, and each key's way to the
// next frame.
function instrument() {
  const times = { parsed: null, ready: null, frame: null, keys: [], shown: [] };
  window.lfTimes = times;
  const nextFrame = (note) => requestAnimationFrame(() => note(performance.now()));
  addEventListener('DOMContentLoaded', () => nextFrame((at) => { times.parsed = at; }));
  new MutationObserver(() => {
    if (times.ready === null && document.body?.dataset.state === 'choosing') {
      times.ready = performance.now();
      document.getElementById('sample').click();
    }
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function putAndNote(...args) {
    put.apply(this, args);
    if (times.frame === null) times.frame = -1;
    nextFrame((at) => {
      if (times.frame === -1) times.frame = at;
      times.shown.push(at);
    });
  };
  addEventListener('input', () => nextFrame((at) => times.shown.push(at)), true);
  addEventListener('keydown', (event) => times.keys.push(event.timeStamp), true);
}

async function loaded(page, path, what) {
  await page.goto(path);
  await page.waitForFunction((which) => window.lfTimes[which] > 0, { timeout: 20000 }, what);
  return page.evaluate(() => window.lfTimes);
}

// Loads of the editor and of the text field, taken in turns so that both meet the
// same machine: cold in a fresh context, then again in that context.
async function loads(browser, server, name) {
  const figures = { editorCold: [], readyCold: [], fieldCold: [], editorAgain: [], readyAgain: [], fieldAgain: [] };
  let controlled = 0;
  for (let run = 0; run < runs; run += 1) {
    for (const side of ['editor', 'field']) {
      const context = await browser.createBrowserContext();
      try {
        const open = async () => {
          const page = await context.newPage();
          await page.evaluateOnNewDocument(instrument);
          return page;
        };
        const path = side === 'editor' ? `${server.origin}/` : `${server.origin}/bench/text-field.html`;
        const what = side === 'editor' ? 'frame' : 'parsed';
        const first = await open();
        const cold = await loaded(first, path, what);
        if (side === 'editor') {
          // The service worker, if the page has one, has cached the page once it is ready.
          await first.evaluate(() => Promise.race([navigator.serviceWorker?.ready,
            new Promise((r) => setTimeout(r, 3000))]));
        }
        await first.close();
        const second = await open();
        const again = await loaded(second, path, what);
        if (side === 'editor') {
          figures.editorCold.push(cold.frame);
          figures.readyCold.push(cold.ready);
          figures.editorAgain.push(again.frame);
          figures.readyAgain.push(again.ready);
          if (await second.evaluate(() => Boolean(navigator.serviceWorker?.controller))) controlled += 1;
        } else {
          figures.fieldCold.push(cold.parsed);
          figures.fieldAgain.push(again.parsed);
        }
      } finally {
        await context.close();
      }
    }
  }
  const field = 'a page that is only a text field';
  printFigure(`${name}: load to first frame, cold`, [['editor, to the first frame', figures.editorCold],
    ['editor, to ready', figures.readyCold], [field, figures.fieldCold]], 'ms', '1.5');
  const from = controlled === runs ? 'the service worker\'s cache'
    : `the service worker's cache in ${controlled} of ${runs} runs, else the network`;
  printFigure(`${name}: load to first frame, again in the context (editor from ${from})`,
    [['editor, to the first frame', figures.editorAgain], ['editor, to ready', figures.readyAgain],
      [field, figures.fieldAgain]], 'ms', '1.5');
}

// Each run opens the page in a fresh context, brings it into the state `ready`
// makes, and reads the idle browser; the sides take turns.
async function idle(browser, server, name, title, goal, sides) {
  const { share, main } = await idleRuns(browser, server, sides, runs, idleSeconds);
  printFigure(`${name}: idle, ${title}: the whole browser, % of a core`,
    sides.map(([label], index) => [label, share[index]]), '%', goal);
  if (main[0].length) {
    printFigure(`${name}: idle, ${title}: the page's main thread, ms a second`,
      sides.map(([label], index) => [label, main[index]]), 'ms/s');
  }
}

async function startSample(page) {
  await settle(page, 'choosing');
  await page.click('#sample');
  await settle(page);
}

// Key to frame: from each keydown to the frame that shows what it did.
function noteKeysAndFrames() {
  window.lfTimes = { keys: [], shown: [] };
  const nextFrame = () => requestAnimationFrame(() => window.lfTimes.shown.push(performance.now()));
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function putAndNote(...args) {
    put.apply(this, args);
    nextFrame();
  };
  addEventListener('input', nextFrame, true);
  addEventListener('keydown', (event) => window.lfTimes.keys.push(event.timeStamp), true);
}

async function keys(browser, server, name) {
  const presses = Math.max(runs, 20);
  const context = await browser.createBrowserContext();
  try {
    let page = await context.newPage();
    await page.evaluateOnNewDocument(noteKeysAndFrames);
    const press = async (script, wait, count = presses) => {
      const times = [];
      for (let i = 0; i < count; i += 1) {
        await page.evaluate(() => { window.lfTimes = { keys: [], shown: [] }; });
        await typeKeys(page, script[i % script.length]);
        await wait();
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        const t = await page.evaluate(() => window.lfTimes);
        if (t.keys.length && t.shown.length) times.push(t.shown[0] - t.keys[0]);
      }
      return times;
    };
    await page.goto(`${server.origin}/`);
    await startSample(page);
    // Every boxer but the first, as N past the last one shows nothing new.
    const menu = await press(['n'], () => settle(page), sampleBoxers - 1);
    await typeKeys(page, 'e');
    await settle(page);
    const field = await press(['1', '<BS>'], () => settle(page));
    // A page of its own, as the editor's asks before it is left during a run.
    await page.close();
    page = await context.newPage();
    await page.evaluateOnNewDocument(noteKeysAndFrames);
    await page.goto(`${server.origin}/bench/text-field.html`);
    await page.focus('input');
    const text = await press(['1', '<BS>'], async () => {});
    printFigure(`${name}: key to frame`, [['N at the menu (next boxer)', menu],
      ['a digit or Backspace in the line input', field], ['a digit or Backspace in a text field', text]], 'ms');
  } finally {
    await context.close();
  }
}

async function inBrowser(name, server) {
  const browser = await launch(name);
  try {
    await loads(browser, server, name);
    if (name === 'chromium' || process.env.LF_BENCH_FIREFOX === 'all') {
      await idle(browser, server, name, 'in the line input', '1', [
        ['editor in the line input', '/', async (page) => { await startSample(page); await typeKeys(page, 'e'); await settle(page); }],
        ['a focused text field', '/bench/text-field.html', (page) => page.focus('input')]]);
      await idle(browser, server, name, 'at the menu', '', [
        ['editor at the menu', '/', startSample],
        ['a blank page', '/bench/blank.html', async () => {}]]);
      await keys(browser, server, name);
    }
  } finally {
    await browser.close();
  }
}

async function main() {
  sizes();
  const server = await serve(webFolder, floors);
  try {
    for (const name of browsers) await inBrowser(name, server);
  } finally {
    await server.close();
  }
}

main().catch((error) => {
  console.log(`the benchmarks stopped: ${error.stack ?? error}`);
  process.exitCode = 1;
});
