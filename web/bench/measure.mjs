// Prints the browser build's figures: the size of the module (raw and gzip), load to
// first frame in headless Chromium, the browser's idle processor use while the page
// waits at the menu and in the line input against a blank page (and against a blank
// page with a focused text field, whose caret blinks as the line input's mark does),
// and key to frame. It measures; it checks nothing.
//
//   node web/bench/measure.mjs [build/web]
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { launch, settle, typeKeys } from '../test/browser.mjs';
import { serve } from '../test/server.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const webFolder = resolve(process.argv[2] ?? join(root, 'build/web'));
const idleSeconds = 20;
const ticksPerSecond = 100;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

function sizes() {
  for (const name of ['leatherfist.wasm', 'leatherfist.js', 'page.js', 'index.html', 'style.css']) {
    const bytes = readFileSync(join(webFolder, name));
    console.log(`${name}: ${bytes.length} bytes, ${gzipSync(bytes, { level: 9 }).length} gzip`);
  }
}

// Processor time of a process and each of its descendants, in clock ticks, by pid.
function treeTicks(pid) {
  const parents = new Map();
  const ticks = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
      ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    } catch { /* gone meanwhile */ }
  }
  const inTree = (p) => { for (let at = p; at > 1; at = parents.get(at) ?? 0) if (at === pid) return true; return false; };
  const tree = new Map();
  for (const [p, t] of ticks) if (inTree(p)) tree.set(p, t);
  return tree;
}

// The time the tree's processes spent from one reading to the next. A process that
// ended meanwhile took its time with it and is left out; one that started counts whole.
function ticksBetween(before, after) {
  let total = 0;
  for (const [p, t] of after) total += t - (before.get(p) ?? 0);
  return total;
}

async function idleUse(browser, page, label) {
  const pid = browser.process().pid;
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  await new Promise((r) => setTimeout(r, 1000));
  const [ticks0, task0] = [treeTicks(pid), await task()];
  await new Promise((r) => setTimeout(r, idleSeconds * 1000));
  const [ticks1, task1] = [treeTicks(pid), await task()];
  const share = ticksBetween(ticks0, ticks1) / ticksPerSecond / idleSeconds * 100;
  const main = (task1 - task0) / idleSeconds * 1000;
  console.log(`idle, ${label}: browser ${share.toFixed(2)} % of a core, page main thread ${main.toFixed(2)} ms/s`);
}

// Notes when each key went down and when each canvas upload happened, from the outside.
function instrument() {
  window.lfTimes = { keys: [], frames: [], painted: [] };
  addEventListener('keydown', (event) => window.lfTimes.keys.push(event.timeStamp), true);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function putAndNote(...args) {
    put.apply(this, args);
    window.lfTimes.frames.push(performance.now());
    requestAnimationFrame(() => window.lfTimes.painted.push(performance.now()));
  };
}

// Each of `count` presses types the next of `scripts`, round and round.
async function keyToFrame(page, scripts, label, count) {
  const toFrame = [];
  const toPaint = [];
  for (let i = 0; i < count; i += 1) {
    await page.evaluate(() => { window.lfTimes = { keys: [], frames: [], painted: [] }; });
    await typeKeys(page, scripts[i % scripts.length]);
    await settle(page);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const t = await page.evaluate(() => window.lfTimes);
    if (!t.frames.length) continue;
    toFrame.push(t.frames[0] - t.keys[0]);
    toPaint.push(t.painted[0] - t.keys[0]);
  }
  console.log(`key to frame, ${label}: ${ms(median(toFrame))} to the canvas, ${ms(median(toPaint))} to the next paint (median of ${toFrame.length})`);
}

async function main() {
  sizes();
  const server = await serve(webFolder);
  const browser = await launch();
  try {
    const loads = [];
    for (let i = 0; i < 6; i += 1) {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(instrument);
      await page.goto(`${server.origin}/`);
      await settle(page, 'choosing');
      const ready = await page.evaluate(() => performance.now());
      await page.click('#sample');
      await settle(page);
      const first = await page.evaluate(() => performance.getEntriesByName('first-frame')[0].startTime);
      loads.push({ ready, first });
      await page.close();
    }
    const warm = loads.slice(1);
    console.log(`load to ready (first, uncached): ${ms(loads[0].ready)}; load to first frame with the sample: ${ms(loads[0].first)}`);
    console.log(`load to ready (cached, median of ${warm.length}): ${ms(median(warm.map((l) => l.ready)))}; load to first frame: ${ms(median(warm.map((l) => l.first)))}`);

    const blank = await browser.newPage();
    await blank.goto('about:blank');
    await idleUse(browser, blank, 'blank page');
    await blank.setContent('<input autofocus>');
    await blank.focus('input');
    await idleUse(browser, blank, 'blank page with a focused text field');
    await blank.close();

    const page = await browser.newPage();
    await page.evaluateOnNewDocument(instrument);
    await page.goto(`${server.origin}/`);
    await settle(page, 'choosing');
    await page.click('#sample');
    await settle(page);
    await idleUse(browser, page, 'editor at the menu');
    await keyToFrame(page, ['n'], 'N at the menu (next boxer)', 11);
    await typeKeys(page, 'e');
    await settle(page);
    await idleUse(browser, page, 'editor in the line input');
    await keyToFrame(page, ['1', '<BS>'], 'a digit or Backspace in the line input', 20);
  } finally {
    await browser.close();
    await server.close();
  }
}

main();
