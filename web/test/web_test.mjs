// The browser build end to end: the built page (build/web) served from 127.0.0.1,
// driven in Debian's Chromium through puppeteer-core, and compared at every step
// with what leatherfist-replay shows and writes for the same keys: the canvas pixel
// for pixel against the replay's page (or its PNG for the text screen), the cursor
// mark, the bells, and the saved roster byte for byte against the replay's.
//
//   node web/test/web_test.mjs [build/web] [build/default/leatherfist-replay]
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, readMark, readPage, settle, typeKeys } from './browser.mjs';
import { decodePng } from './png.mjs';
import { serve } from './server.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const webFolder = resolve(process.argv[2] ?? join(root, 'build/web'));
const replayBinary = resolve(process.argv[3] ?? join(root, 'build/default/leatherfist-replay'));
const sample = readFileSync(join(root, 'sample/BCDATA1.DAT'));
const palette = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];
const ownFiles = new Set(['/', '/index.html', '/style.css', '/leatherfist.js', '/leatherfist.wasm',
  '/page.js', '/sample/BCDATA1.DAT']);

let passed = 0;
let failed = 0;
function check(what, ok, detail = '') {
  if (ok) passed += 1;
  else failed += 1;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${ok || !detail ? '' : `: ${detail}`}`);
  return ok;
}

// Folders of the run under the temporary folder; each is removed when done with,
// and whatever is left when the run ends, however it ends.
const scratchFolders = new Set();
function scratchFolder(prefix) {
  const folder = mkdtempSync(join(tmpdir(), prefix));
  scratchFolders.add(folder);
  return folder;
}
function removeFolder(folder) {
  rmSync(folder, { recursive: true, force: true, maxRetries: 5 });
  scratchFolders.delete(folder);
}

// The replay on a copy of `roster` for `script`: its report, page, PNG and roster after.
function replay(roster, name, script) {
  const folder = scratchFolder('lf-replay-');
  try {
    writeFileSync(join(folder, name), roster);
    execFileSync(replayBinary, ['-C', folder, '--page', join(folder, 'page'), '--png', join(folder, 'shown.png'),
      '--report', join(folder, 'report.json'), '--', script]);
    return {
      report: JSON.parse(readFileSync(join(folder, 'report.json'), 'utf8')),
      page: readFileSync(join(folder, 'page')),
      shown: decodePng(readFileSync(join(folder, 'shown.png'))),
      roster: readFileSync(join(folder, name)),
    };
  } finally {
    removeFolder(folder);
  }
}

function differingPixels(shown, expected) {
  let count = 0;
  for (let i = 0; i < expected.length; i += 1) if (shown[i] !== expected[i]) count += 1;
  return count;
}

// One step of a run: the page after the keys so far against the replay's screen.
async function compareStep(page, run, label) {
  const expected = replay(run.roster, run.name, run.script);
  const shown = await readPage(page);
  const { report } = expected;
  let ok;
  if (report.screen === 'graphics') {
    ok = check(`${label}: canvas equals the replay's page`, shown.width === 640 && shown.height === 480
      && differingPixels(shown.indices, expected.page) === 0,
    `${shown.width} x ${shown.height}, ${differingPixels(shown.indices, expected.page)} pixels differ`);
  } else {
    const indices = Uint8Array.from(expected.shown.pixels, (rgb) => palette.indexOf(rgb));
    ok = check(`${label}: canvas equals the replay's text screen`, shown.height === expected.shown.height
      && differingPixels(shown.indices, indices) === 0,
    `${shown.width} x ${shown.height}, ${differingPixels(shown.indices, indices)} pixels differ`);
  }
  const bells = Number(await page.evaluate(() => document.body.dataset.bells ?? 0)) - run.bellsBefore;
  if (bells !== run.bellsSeen || report.bells !== run.bellsSeen) {
    run.bellsSeen = report.bells;
    check(`${label}: bells as in the replay`, bells === report.bells, `${bells} rung, replay ${report.bells}`);
  }
  const mark = await readMark(page);
  if (report.waiting_for === 'line') {
    const { row, column } = report.cursor;
    const box = mark.box;
    check(`${label}: the cursor mark under row ${row}, column ${column}`, box !== null
      && box.left === (column - 1) * 8 && box.right === column * 8 - 1 && box.bottom === row * 16 - 1
      && [2, 8].includes(box.bottom - box.top + 1) && mark.colours.length === 1
      && mark.colours[0] === palette[report.colour], JSON.stringify(mark));
  } else if (mark.box !== null) {
    check(`${label}: no cursor mark`, false, JSON.stringify(mark));
  }
  return { ok, expected };
}

// Types each step's keys and compares after each; returns the replay's last outcome.
async function runSteps(page, run, steps) {
  let last = null;
  for (const keys of steps) {
    await typeKeys(page, keys);
    run.script += keys;
    const state = await settle(page);
    last = (await compareStep(page, run, `${run.label} after "${run.script}"`)).expected;
    const ended = state === 'ended';
    if (ended !== last.report.ended) {
      check(`${run.label}: the page ended when the replay did`, false, `page ${state}`);
      break;
    }
  }
  return last;
}

async function beginRun(page, label, roster, name, start) {
  const bellsBefore = Number(await page.evaluate(() => document.body.dataset.bells ?? 0));
  await start();
  await settle(page);
  const run = { label, roster, name, script: '', bellsBefore, bellsSeen: 0 };
  await compareStep(page, run, `${label} at the start`);
  return run;
}

async function startAgain(page) {
  await page.click('#again');
  await settle(page, 'choosing');
}

async function waitForFile(path) {
  for (let i = 0; i < 200 && !existsSync(path); i += 1) await new Promise((r) => setTimeout(r, 50));
  await new Promise((r) => setTimeout(r, 100));
  return existsSync(path) ? readFileSync(path) : null;
}

async function checkDownload(page, downloads, name, expected, label) {
  const link = await page.evaluate(() => {
    const a = document.getElementById('download');
    return { hidden: a.hidden, name: a.download };
  });
  check(`${label}: a download link named ${name}`, !link.hidden && link.name === name, JSON.stringify(link));
  const file = await waitForFile(join(downloads, name));
  check(`${label}: the downloaded roster equals the replay's, byte for byte`,
    file !== null && Buffer.compare(file, expected) === 0,
    file === null ? 'nothing downloaded' : `${file.length} bytes against ${expected.length}`);
}

// A screenshot of the page enlarged: every pixel a palette colour and the page's own,
// each page pixel a sharp square of whole device pixels.
async function checkScaledPixels(page, width, height, ratio, factor) {
  const label = `at ${width} x ${height}, ${ratio} device pixels a CSS pixel`;
  await page.setViewport({ width, height, deviceScaleFactor: ratio });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const shown = await readPage(page);
  const box = await (await page.$('#page')).boundingBox();
  const shot = decodePng(Buffer.from(await page.screenshot({ type: 'png' })));
  const scale = Math.round(box.width * ratio / 640);
  check(`${label}: the page is enlarged by a whole factor (${factor})`, scale === factor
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
  check(`${label}: only the 16 palette colours are shown`, foreign === 0, `${foreign} other pixels`);
  check(`${label}: each page pixel is a sharp square of its colour`, wrong === 0, `${wrong} pixels differ`);
}

// The lit mark, at 1.5 device pixels a CSS pixel, covers whole device pixels in its
// colour and blends into nothing around it. The blink is held while it is lit for
// the screenshot, however long that takes.
async function checkSharpMark(page, report) {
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
    const mark = await readMark(page);
    const expected = (mark.box.right - mark.box.left + 1) * (mark.box.bottom - mark.box.top + 1) * scale * scale;
    sharp = foreign === 0 && marked >= expected;
    outcome = `${foreign} blended pixels, ${marked} in the mark's colour for ${expected}`;
  }
  check('at 1.5 device pixels a CSS pixel the mark covers whole device pixels', sharp, outcome);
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
async function checkPolicy(browser, server) {
  const page = await browser.newPage();
  try {
    await page.goto(`${server.origin}/`);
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
      form.submit();
      await both;
      return { violated: [...violated], base: document.baseURI };
    }).catch((error) => ({ violated: [], base: `the page went away: ${error.message}` }));
    check('the policy refuses a base element', found.violated.includes('base-uri')
      && found.base === `${server.origin}/`, found.base);
    check('the policy refuses a form submission', found.violated.includes('form-action')
      && !server.requests.includes('/submitted'), found.violated.join(' '));
  } finally {
    await page.close();
  }
}

async function main() {
  const server = await serve(webFolder);
  let browser;
  const downloads = scratchFolder('lf-downloads-');
  const problems = [];
  try {
    browser = await launch();
    const page = await browser.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
    });
    // Counts the tones the bell starts, to tell that it sounds through Web Audio; and
    // lets the sharp-mark check hold the blink still while a slow screenshot is taken.
    await page.evaluateOnNewDocument(() => {
      const every = window.setInterval;
      window.setInterval = (callback, delay, ...args) => every(() => {
        if (!window.lfHoldBlink) callback(...args);
      }, delay);
      const start = OscillatorNode.prototype.start;
      OscillatorNode.prototype.start = function countedStart(...args) {
        window.lfTones = (window.lfTones ?? 0) + 1;
        return start.apply(this, args);
      };
    });
    const asked = [];
    page.on('request', (request) => asked.push(request.url()));
    await page.setViewport({ width: 1000, height: 800, deviceScaleFactor: 1 });
    await page.goto(`${server.origin}/`);
    check('the page loads and offers a roster', await settle(page, 'choosing') === 'choosing');

    // The sample, every boxer, then ESC.
    let run = await beginRun(page, 'sample', sample, 'BCDATA1.DAT', () => page.click('#sample'));
    const boxers = sample.length / 208;
    let last = await runSteps(page, run, Array(boxers).fill('n'));
    check(`browsing reached the end of the roster after ${boxers} boxers`,
      last.report.rows.some((row) => /last/i.test(row)), last.report.rows.join('\n'));
    await checkScaledPixels(page, 1400, 1200, 1, 2);
    await checkScaledPixels(page, 1100, 900, 1.25, 2);
    await page.setViewport({ width: 1000, height: 800, deviceScaleFactor: 1 });
    last = await runSteps(page, run, ['<Esc>']);
    check('ESC ends the run on the not-saved farewell', last.report.ended
      && await page.$eval('#download', (a) => a.hidden));

    // One boxer edited in every field with the editing keys, the money maxed, saved.
    await startAgain(page);
    run = await beginRun(page, 'edit', sample, 'BCDATA1.DAT', () => page.click('#sample'));
    last = await runSteps(page, run, ['n', 'n', 'e', '<End><BS><BS>7', '<CR>', '<Home><Del>5<CR>',
      '<Esc>42<CR>', '<Ins>9', '<Left><Left>1', '<CR>', '<C-Left>3<C-Right><BS>8<CR>', '<F1>x<CR>',
      '<Esc>1<CR>', '<Esc>20<CR>', '<Esc>9<CR>', '<Esc>25<CR>', '<Esc>1234<CR>', '<Esc>3<CR>', 'y', 'y']);
    check('the edit ends on the saved farewell', last.report.ended && last.report.exit_status === 0
      && /Changes Saved/.test(last.report.rows[0]), last.report.rows[0]);
    check('the saved roster differs from the sample', Buffer.compare(last.roster, sample) !== 0);
    await checkDownload(page, downloads, 'BCDATA1.DAT', last.roster, 'edit');

    // A roster whose last record is incomplete, from the file picker: its record saved.
    await startAgain(page);
    const short = sample.subarray(0, 2 * 208 + 100);
    const shortPath = join(scratchFolder('lf-upload-'), 'BCDATA1.DAT');
    writeFileSync(shortPath, short);
    const input = await page.$('#file');
    run = await beginRun(page, 'short roster', short, 'BCDATA1.DAT', () => input.uploadFile(shortPath));
    last = await runSteps(page, run, ['n', 'n', 'e', '<CR><CR><CR><CR><CR><CR><CR><CR><CR><CR>', '<CR>', 'n', 'y']);
    check('the incomplete record was saved, growing the file', last.report.ended
      && last.roster.length > short.length, `${last.roster.length} bytes`);
    await checkDownload(page, downloads, 'BCDATA1.DAT', last.roster, 'short roster');

    // Control bytes in a name, dropped on the page under the lower-case name.
    await startAgain(page);
    const odd = withControlBytesInName(sample);
    run = await beginRun(page, 'control bytes', odd, 'bcdata1.dat', () => dropFile(page, odd, 'bcdata1.dat'));
    last = await runSteps(page, run, ['E', '<Ins>']);
    await checkSharpMark(page, last.report);
    last = await runSteps(page, run, ['<F5><F12><C-Home><C-End><Up><Down><PageUp><PageDown><Tab><C-a>',
      '<Esc>77<CR>', '<CR><CR><CR><CR><CR><CR><CR><CR><CR><CR>', 'n', 'Y']);
    await checkDownload(page, downloads, 'bcdata1.dat', last.roster, 'control bytes');

    // Ctrl+C interrupts the run as in the window, and nothing is offered.
    await startAgain(page);
    await page.click('#sample');
    await settle(page);
    await typeKeys(page, 'e<C-c>');
    check('Ctrl+C ends the run, offering nothing', await settle(page) === 'ended'
      && await page.$eval('#download', (a) => a.hidden)
      && /Interrupted/.test(await page.$eval('#outcome', (p) => p.textContent)));

    const { tones, bells } = await page.evaluate(() => ({ tones: window.lfTones ?? 0,
      bells: Number(document.body.dataset.bells ?? 0) }));
    check('the bells sounded as Web Audio tones, a few at a time', bells > 3 && tones > 0 && tones < bells,
      `${tones} tones for ${bells} bells`);

    const foreign = asked.filter((url) => !url.startsWith('blob:') && !url.startsWith('data:')
      && !(url.startsWith(server.origin) && ownFiles.has(new URL(url).pathname)));
    check('the page asked only for its own files', foreign.length === 0
      && server.requests.every((path) => ownFiles.has(path)), [...foreign, ...server.requests].join(' '));
    check('no page errors', problems.length === 0, problems.join('; '));
    await checkPolicy(browser, server);
  } finally {
    await browser?.close();
    await server.close();
  }
}

main().catch((error) => {
  failed += 1;
  console.log(`FAIL the test stopped: ${error.stack ?? error}`);
}).finally(() => {
  for (const folder of scratchFolders) removeFolder(folder);
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed === 0 ? 0 : 1;
});
