// The browser build end to end, in Debian's Chromium and in Debian's Firefox: the
// built page (build/web) served from 127.0.0.1, driven through puppeteer-core, and
// compared at every step with what leatherfist-replay shows and writes for the
// same keys: the canvas pixel for pixel against the replay's page (or its PNG for
// the text screen), the cursor mark, the bells, and the saved roster byte for byte
// against the replay's.
//
// In each browser the checks below run first, then every checks/*_checks.mjs in
// name order, each given the harness (harness.mjs) as `t`. A check module that
// throws counts as one failed check and the others still run.
//
//   node web/test/web_test.mjs [build/web] [build/default/leatherfist-replay]
//
// LF_BROWSERS=firefox (or chromium) runs one browser; LF_CHECKS=roster runs only
// the check modules whose names contain that word, and none of the checks below;
// LF_SERIAL=1 runs the browsers one after the other.
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { browserNames, launch } from './browser.mjs';
import { count, createHarness, filesOf, palette, removeScratchFolders, tally } from './harness.mjs';
import { decodePng } from './png.mjs';
import { serve } from './server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const webFolder = resolve(process.argv[2] ?? join(root, 'build/web'));
const replayBinary = resolve(process.argv[3] ?? join(root, 'build/default/leatherfist-replay'));
const sample = readFileSync(join(root, 'sample/BCDATA1.DAT'));
const browsers = process.env.LF_BROWSERS?.split(',').filter(Boolean) ?? browserNames;
const only = process.env.LF_CHECKS;

// A screenshot of the page enlarged: every pixel a palette colour and the page's own,
// each page pixel a sharp square of whole device pixels.
async function checkScaledPixels(t, page, width, height, ratio, factor) {
  const label = `at ${width} x ${height}, ${ratio} device pixels a CSS pixel`;
  await page.setViewport({ width, height, deviceScaleFactor: ratio });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const shown = await t.readPage(page);
  const box = await (await page.$('#page')).boundingBox();
  const shot = decodePng(Buffer.from(await page.screenshot({ type: 'png' })));
  const scale = Math.round(box.width * ratio / 640);
  t.check(`${label}: the page is enlarged by a whole factor (${factor})`, scale === factor
    && Math.abs(box.width * ratio - 640 * factor) < 0.01, JSON.stringify(box));
  const [left, top] = [Math.round(box.x * ratio), Math.round(box.y * ratio)];
  let foreign = 0;
  let wrong = 0;
  for (let y = 0; y < 480 * scale; y += 1) {
    for (let x = 0; x < 640 * scale; x += 1) {
      const rgb = shot.pixels[(top + y) * shot.width + left + x];
      if (!palette.includes(rgb)) foreign += 1;
      else if (rgb !== palette[shown.indices[Math.floor(y / scale) * 640 + Math.floor(x / scale)]]) wrong += 1;
    }
  }
  t.check(`${label}: only the 16 palette colours are shown`, foreign === 0, `${foreign} other pixels`);
  t.check(`${label}: each page pixel is a sharp square of its colour`, wrong === 0, `${wrong} pixels differ`);
}

// The lit mark, at 1.5 device pixels a CSS pixel, covers whole device pixels in its
// colour and blends into nothing around it. The blink is held while it is lit for
// the screenshot, however long that takes.
async function checkSharpMark(t, page, report) {
  await page.setViewport({ width: 1001, height: 901, deviceScaleFactor: 1.5 });
  const { row, column } = report.cursor;
  const colour = palette[report.colour];
  let outcome = 'the mark was never lit during a screenshot';
  let sharp = false;
  const lit = () => page.$eval('#mark', (block) => block.classList.contains('lit'));
  const hold = (held) => page.evaluate((on) => { window.lfHoldBlink = on; }, held);
  for (let attempt = 0; attempt < 20 && !sharp; attempt += 1) {
    await hold(false);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await hold(true);
    if (!await lit()) {
      await hold(false);
      await new Promise((r) => setTimeout(r, 100));
      continue;
    }
    const shot = decodePng(Buffer.from(await page.screenshot({ type: 'png' })));
    await hold(false);
    const box = await (await page.$('#page')).boundingBox();
    const scale = Math.round(box.width * 1.5 / 640);
    const [left, top] = [Math.round(box.x * 1.5), Math.round(box.y * 1.5)];
    let marked = 0;
    let foreign = 0;
    for (let y = (row - 2) * 16 * scale; y < (row + 1) * 16 * scale; y += 1) {
      for (let x = (column - 2) * 8 * scale; x < (column + 1) * 8 * scale; x += 1) {
        const rgb = shot.pixels[(top + y) * shot.width + left + x];
        if (!palette.includes(rgb)) foreign += 1;
        else if (rgb === colour) marked += 1;
      }
    }
    const mark = await t.readMark(page);
    const expected = (mark.box.right - mark.box.left + 1) * (mark.box.bottom - mark.box.top + 1) * scale * scale;
    sharp = foreign === 0 && marked >= expected;
    outcome = `${foreign} blended pixels, ${marked} in the mark's colour for ${expected}`;
  }
  t.check('at 1.5 device pixels a CSS pixel the mark covers whole device pixels', sharp, outcome);
  await page.setViewport({ width: 1000, height: 800, deviceScaleFactor: 1 });
}

function withControlBytesInName(roster) {
  const changed = Buffer.from(roster);
  changed.set([0x01, 0x07, 0x09, 0x0a, 0x0d, 0x1b, 0x00, 0x7f], 4);
  return changed;
}

async function dropFile(page, bytes, name) {
  await page.evaluate((data, fileName) => {
    const transfer = new DataTransfer();
    const raw = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    transfer.items.add(new File([raw], fileName));
    document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
  }, bytes.toString('base64'), name);
}

// The page's policy refuses a form's submission and a base element, on a page of
// its own: a submission that went through would leave it.
async function checkPolicy(t) {
  const page = await t.newPage();
  const found = await page.evaluate(async () => {
    const violated = new Set();
    const both = new Promise((resolve) => {
      document.addEventListener('securitypolicyviolation', (event) => {
        violated.add(event.effectiveDirective);
        if (violated.has('base-uri') && violated.has('form-action')) resolve();
      });
      setTimeout(resolve, 10000);
    });
    const base = document.createElement('base');
    base.href = 'http://127.0.0.1:9/elsewhere/';
    document.head.prepend(base);
    const form = document.createElement('form');
    form.action = '/submitted';
    document.body.append(form);
    try {
      form.submit();
    } catch {
      // Firefox throws as its policy refuses the submission, and reports it all the same.
    }
    await both;
    return { violated: [...violated], base: document.baseURI };
  }).catch((error) => ({ violated: [], base: `the page went away: ${error.message}` }));
  t.check('the policy refuses a base element', found.violated.includes('base-uri')
    && found.base === `${t.origin}/`, found.base);
  t.check('the policy refuses a form submission', found.violated.includes('form-action')
    && !t.server.requests.includes('/submitted'), found.violated.join(' '));
}

async function checkDownload(t, page, name, expected, label) {
  const link = await page.evaluate(() => {
    const a = document.getElementById('download');
    return { hidden: a.hidden, name: a.download };
  });
  t.check(`${label}: a download link named ${name}`, !link.hidden && link.name === name, JSON.stringify(link));
  const file = await t.download(page, name);
  t.check(`${label}: the downloaded roster equals the replay's, byte for byte`,
    file !== null && Buffer.compare(file, expected) === 0,
    file === null ? 'nothing downloaded' : `${file.length} bytes against ${expected.length}`);
}

async function startAgain(t, page) {
  await page.click('#again');
  await t.settle(page, 'choosing');
}

// Counts the tones the bell starts, to tell that it sounds through Web Audio; and
// lets the sharp-mark check hold the blink still while a slow screenshot is taken.
function countTonesAndHoldBlink() {
  const every = window.setInterval;
  window.setInterval = (callback, delay, ...args) => every(() => {
    if (!window.lfHoldBlink) callback(...args);
  }, delay);
  const start = OscillatorNode.prototype.start;
  OscillatorNode.prototype.start = function countedStart(...args) {
    window.lfTones = (window.lfTones ?? 0) + 1;
    return start.apply(this, args);
  };
}

// The editor's runs on one page, one after another, each compared with the replay.
async function editorChecks(t) {
  const page = await t.newPage({ beforeLoad: (p) => p.evaluateOnNewDocument(countTonesAndHoldBlink) });
  const { sample: roster } = t;
  t.check('the page loads and offers a roster',
    await page.evaluate(() => document.body.dataset.state) === 'choosing');

  // The sample, every boxer, then ESC.
  let run = await t.beginRun(page, 'sample', roster, 'BCDATA1.DAT', () => page.click('#sample'));
  const boxers = roster.length / 208;
  let last = await t.runSteps(page, run, Array(boxers).fill('n'));
  t.check(`browsing reached the end of the roster after ${boxers} boxers`,
    last.report.rows.some((row) => /last/i.test(row)), last.report.rows.join('\n'));
  await checkScaledPixels(t, page, 1400, 1200, 1, 2);
  await checkScaledPixels(t, page, 1100, 900, 1.25, 2);
  await page.setViewport({ width: 1000, height: 800, deviceScaleFactor: 1 });
  last = await t.runSteps(page, run, ['<Esc>']);
  t.check('ESC ends the run on the not-saved farewell', last.report.ended
    && await page.$eval('#download', (a) => a.hidden));

  // One boxer edited in every field with the editing keys, the money maxed, saved.
  await startAgain(t, page);
  run = await t.beginRun(page, 'edit', roster, 'BCDATA1.DAT', () => page.click('#sample'));
  last = await t.runSteps(page, run, ['n', 'n', 'e', '<End><BS><BS>7', '<CR>', '<Home><Del>5<CR>',
    '<Esc>42<CR>', '<Ins>9', '<Left><Left>1', '<CR>', '<C-Left>3<C-Right><BS>8<CR>', '<F1>x<CR>',
    '<Esc>1<CR>', '<Esc>20<CR>', '<Esc>9<CR>', '<Esc>25<CR>', '<Esc>1234<CR>', '<Esc>3<CR>', 'y', 'y']);
  t.check('the edit ends on the saved farewell', last.report.ended && last.report.exit_status === 0
    && /Changes Saved/.test(last.report.rows[0]), last.report.rows[0]);
  t.check('the saved roster differs from the sample', Buffer.compare(last.roster, roster) !== 0);
  await checkDownload(t, page, 'BCDATA1.DAT', last.roster, 'edit');

  // A roster whose last record is incomplete, from the file picker: its record saved.
  await startAgain(t, page);
  const short = roster.subarray(0, 2 * 208 + 100);
  const shortPath = join(t.scratchFolder('lf-upload-'), 'BCDATA1.DAT');
  writeFileSync(shortPath, short);
  const input = await page.$('#file');
  run = await t.beginRun(page, 'short roster', short, 'BCDATA1.DAT', () => input.uploadFile(shortPath));
  last = await t.runSteps(page, run, ['n', 'n', 'e', '<CR><CR><CR><CR><CR><CR><CR><CR><CR><CR>', '<CR>', 'n', 'y']);
  t.check('the incomplete record was saved, growing the file', last.report.ended
    && last.roster.length > short.length, `${last.roster.length} bytes`);
  await checkDownload(t, page, 'BCDATA1.DAT', last.roster, 'short roster');

  // Control bytes in a name, dropped on the page under the lower-case name.
  await startAgain(t, page);
  const odd = withControlBytesInName(roster);
  run = await t.beginRun(page, 'control bytes', odd, 'bcdata1.dat', () => dropFile(page, odd, 'bcdata1.dat'));
  last = await t.runSteps(page, run, ['E', '<Ins>']);
  await checkSharpMark(t, page, last.report);
  last = await t.runSteps(page, run, ['<F5><F12><C-Home><C-End><Up><Down><PageUp><PageDown><Tab><C-a>',
    '<Esc>77<CR>', '<CR><CR><CR><CR><CR><CR><CR><CR><CR><CR>', 'n', 'Y']);
  await checkDownload(t, page, 'bcdata1.dat', last.roster, 'control bytes');

  // Ctrl+C interrupts the run as in the window, and nothing is offered.
  await startAgain(t, page);
  await page.click('#sample');
  await t.settle(page);
  await t.typeKeys(page, 'e<C-c>');
  t.check('Ctrl+C ends the run, offering nothing', await t.settle(page) === 'ended'
    && await page.$eval('#download', (a) => a.hidden)
    && /Interrupted/.test(await page.$eval('#outcome', (p) => p.textContent)));

  const { tones, bells } = await page.evaluate(() => ({ tones: window.lfTones ?? 0,
    bells: Number(document.body.dataset.bells ?? 0) }));
  t.check('the bells sounded as Web Audio tones, a few at a time', bells > 3 && tones > 0 && tones < bells,
    `${tones} tones for ${bells} bells`);

  const foreign = t.asked(page).filter((url) => !url.startsWith('blob:') && !url.startsWith('data:')
    && !(url.startsWith(t.origin) && t.ownFiles.has(new URL(url).pathname)));
  t.check('the page asked only for its own files', foreign.length === 0
    && t.server.requests.every((path) => t.ownFiles.has(path)), [...foreign, ...t.server.requests].join(' '));
  t.check('no page errors', t.problems(page).length === 0, t.problems(page).join('; '));
  await checkPolicy(t);
}

// The check modules beside this file, in name order.
async function checkModules() {
  const folder = join(here, 'checks');
  let names = [];
  try {
    names = readdirSync(folder).filter((name) => name.endsWith('_checks.mjs')).sort();
  } catch { /* no checks folder yet */ }
  if (only) names = names.filter((name) => name.includes(only));
  return Promise.all(names.map(async (name) => ({ name, run: (await import(pathToFileURL(join(folder, name)))).default })));
}

// One check, or one check module, in the browser: a throw is a failed check, and
// whatever it left open is closed.
async function runGuarded(t, name, run) {
  const started = Date.now();
  try {
    await run(t);
  } catch (error) {
    t.check(`${name} stopped`, false, error.stack ?? String(error));
  } finally {
    await t.closePages();
  }
  console.log(`     ${t.browser}: ${name} took ${((Date.now() - started) / 1000).toFixed(1)} s`);
}

async function inBrowser(name, modules, server) {
  const started = Date.now();
  let browser;
  try {
    browser = await launch(name);
    const t = createHarness({ name, browser, server, replayBinary, sample, ownFiles: new Set(filesOf(webFolder)) });
    if (only === undefined) await runGuarded(t, 'the editor checks', editorChecks);
    for (const { name: moduleName, run } of modules) await runGuarded(t, moduleName, run);
  } catch (error) {
    count(`${name}: the browser test stopped`, false, error.stack ?? String(error));
  } finally {
    await browser?.close();
  }
  console.log(`     ${name}: ${((Date.now() - started) / 1000).toFixed(1)} s in all`);
}

// The browsers run side by side (one after the other with LF_SERIAL=1), each with
// a server of its own, so that its requests are its own; every line printed names
// its browser.
async function main() {
  const started = Date.now();
  const modules = await checkModules();
  const inOwnServer = async (name) => {
    const server = await serve(webFolder);
    try {
      await inBrowser(name, modules, server);
    } finally {
      await server.close();
    }
  };
  if (process.env.LF_SERIAL === '1') for (const name of browsers) await inOwnServer(name);
  else await Promise.all(browsers.map(inOwnServer));
  console.log(`     the browser test took ${((Date.now() - started) / 1000).toFixed(1)} s`);
}

main().catch((error) => {
  count('the test stopped', false, error.stack ?? error);
}).finally(() => {
  removeScratchFolders();
  console.log(`${tally.passed} passed, ${tally.failed} failed`);
  process.exitCode = tally.failed === 0 ? 0 : 1;
});
