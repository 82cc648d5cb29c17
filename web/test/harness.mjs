// What each check of the browser test is given, once per browser: fresh pages in
// browser contexts of their own (so storage, service workers and IndexedDB start
// empty for each), leatherfist-replay's outcome for a key script, the comparison
// of a page with it, the page's downloads, and the counting of checks.
//
// A check module's default export takes this `t` (see createHarness below); the
// contexts it opened are closed when it returns or throws.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { readMark, readPage, settle, typeKeys } from './browser.mjs';
import { decodePng } from './png.mjs';

export const palette = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];

export const pause = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// Passed and failed checks over the whole run, whichever browser ran them.
export const tally = { passed: 0, failed: 0 };
export function count(what, ok, detail = '') {
  if (ok) tally.passed += 1;
  else tally.failed += 1;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${ok || !detail ? '' : `: ${detail}`}`);
  return ok;
}

// Folders of the run under the temporary folder; each is removed when done with,
// and whatever is left when the run ends, however it ends.
const scratchFolders = new Set();
export function scratchFolder(prefix) {
  const folder = mkdtempSync(join(tmpdir(), prefix));
  scratchFolders.add(folder);
  return folder;
}
export function removeFolder(folder) {
  rmSync(folder, { recursive: true, force: true, maxRetries: 5 });
  scratchFolders.delete(folder);
}
export function removeScratchFolders() {
  for (const folder of scratchFolders) removeFolder(folder);
}

// Every file the build put in the page's folder, as the path the page asks for.
export function filesOf(folder, under = '') {
  const paths = under === '' ? ['/'] : [];
  for (const entry of readdirSync(join(folder, under), { withFileTypes: true })) {
    const path = `${under}/${entry.name}`;
    if (entry.isDirectory()) paths.push(...filesOf(folder, path));
    else paths.push(path);
  }
  return paths;
}

function differingPixels(shown, expected) {
  let differing = 0;
  for (let i = 0; i < expected.length; i += 1) if (shown[i] !== expected[i]) differing += 1;
  return differing;
}

// A download is whole once the browser has renamed its partial file (Firefox puts
// an empty file under the final name at once); waits ten seconds at most.
async function waitForDownload(path) {
  const partial = [`${path}.part`, `${path}.crdownload`];
  for (let i = 0; i < 200; i += 1) {
    if (existsSync(path) && !partial.some(existsSync) && statSync(path).size > 0) {
      await pause(100);
      if (!partial.some(existsSync)) return readFileSync(path);
    }
    await pause(50);
  }
  return existsSync(path) ? readFileSync(path) : null;
}

export function createHarness({ name, browser, server, replayBinary, sample, ownFiles }) {
  const label = (what) => `${name}: ${what}`;
  const pages = new WeakMap();
  let contexts = [];

  // The replay on a copy of `roster` for `script`: its report, page, PNG and roster after.
  function replay(roster, fileName, script, { record } = {}) {
    const folder = scratchFolder('lf-replay-');
    try {
      writeFileSync(join(folder, fileName), roster);
      execFileSync(replayBinary, ['-C', folder, '--page', join(folder, 'page'), '--png', join(folder, 'shown.png'),
        '--report', join(folder, 'report.json'), ...(record === undefined ? [] : ['--record', String(record)]),
        '--', script]);
      return {
        report: JSON.parse(readFileSync(join(folder, 'report.json'), 'utf8')),
        page: readFileSync(join(folder, 'page')),
        shown: decodePng(readFileSync(join(folder, 'shown.png'))),
        roster: readFileSync(join(folder, fileName)),
      };
    } finally {
      removeFolder(folder);
    }
  }

  // The canvas against the replay's page (or its text screen once the run ended),
  // pixel for pixel, and the cursor mark where and in the colour the replay has it.
  async function comparePage(page, expected, what) {
    const shown = await readPage(page);
    const { report } = expected;
    let ok;
    if (report.screen === 'graphics') {
      const differing = differingPixels(shown.indices, expected.page);
      ok = check(`${what}: canvas equals the replay's page`, shown.width === 640 && shown.height === 480
        && differing === 0, `${shown.width} x ${shown.height}, ${differing} pixels differ`);
    } else {
      const indices = Uint8Array.from(expected.shown.pixels, (rgb) => palette.indexOf(rgb));
      const differing = differingPixels(shown.indices, indices);
      ok = check(`${what}: canvas equals the replay's text screen`, shown.height === expected.shown.height
        && differing === 0, `${shown.width} x ${shown.height}, ${differing} pixels differ`);
    }
    const mark = await readMark(page);
    if (report.waiting_for === 'line') {
      const { row, column } = report.cursor;
      const { box } = mark;
      ok = check(`${what}: the cursor mark under row ${row}, column ${column}`, box !== null
        && box.left === (column - 1) * 8 && box.right === column * 8 - 1 && box.bottom === row * 16 - 1
        && [2, 8].includes(box.bottom - box.top + 1) && mark.colours.length === 1
        && mark.colours[0] === palette[report.colour], JSON.stringify(mark)) && ok;
    } else if (mark.box !== null) {
      ok = check(`${what}: no cursor mark`, false, JSON.stringify(mark));
    }
    return ok;
  }

  // One step of a run: the page after the keys so far against the replay, and the
  // bells rung since the run began against the replay's.
  async function compareStep(page, run, what) {
    const expected = replay(run.roster, run.name, run.script, { record: run.record });
    const ok = await comparePage(page, expected, what);
    const { report } = expected;
    const bells = Number(await page.evaluate(() => document.body.dataset.bells ?? 0)) - run.bellsBefore;
    if (bells !== run.bellsSeen || report.bells !== run.bellsSeen) {
      run.bellsSeen = report.bells;
      check(`${what}: bells as in the replay`, bells === report.bells, `${bells} rung, replay ${report.bells}`);
    }
    return { ok, expected };
  }

  // A run that `start` begins on the page (a click, an upload, a drop) for `roster`
  // under `fileName`, compared with the replay at its start; `record` as the replay's.
  async function beginRun(page, what, roster, fileName, start, { record } = {}) {
    const bellsBefore = Number(await page.evaluate(() => document.body.dataset.bells ?? 0));
    await start();
    await settle(page);
    const run = { label: what, roster, name: fileName, script: '', record, bellsBefore, bellsSeen: 0 };
    await compareStep(page, run, `${what} at the start`);
    return run;
  }

  // Types each step's keys and compares after each; returns the replay's last outcome.
  async function runSteps(page, run, steps) {
    let last = null;
    for (const keys of steps) {
      await typeKeys(page, keys);
      run.script += keys;
      const state = await settle(page);
      last = (await compareStep(page, run, `${run.label} after "${run.script}"`)).expected;
      if ((state === 'ended') !== last.report.ended) {
        check(`${run.label}: the page ended when the replay did`, false, `page ${state}`);
        break;
      }
    }
    return last;
  }

  // A page of its own context, at 1000 x 800 unless told, loaded and offering a
  // roster (or in the state `until` names; null waits for nothing but the load).
  async function newPage({ viewport = { width: 1000, height: 800, deviceScaleFactor: 1 }, path = '/',
    beforeLoad, until = 'choosing' } = {}) {
    const downloads = scratchFolder('lf-downloads-');
    const context = await browser.createBrowserContext({ downloadBehavior: { policy: 'allow', downloadPath: downloads } });
    contexts.push(context);
    const page = await context.newPage();
    const noted = { downloads, problems: [], asked: [] };
    pages.set(page, noted);
    page.on('pageerror', (error) => noted.problems.push(`page error: ${error.message}`));
    page.on('console', (message) => {
      if (message.type() === 'error') noted.problems.push(`console error: ${message.text()}`);
    });
    page.on('request', (request) => noted.asked.push(request.url()));
    await page.setViewport(viewport);
    if (beforeLoad) await beforeLoad(page);
    await page.goto(new URL(path, server.origin).href);
    if (until !== null) await settle(page, until);
    return page;
  }

  function check(what, ok, detail) {
    return count(label(what), ok, detail);
  }

  return {
    browser: name,
    origin: server.origin,
    server,
    ownFiles,
    sample,
    rosterTool: join(dirname(replayBinary), 'leatherfist-roster'),
    newPage,
    check,
    replay,
    comparePage,
    beginRun,
    runSteps,
    typeKeys,
    settle,
    readPage,
    readMark,
    scratchFolder,
    // The folder the page's downloads land in, and one download out of it, whole:
    // its bytes (null when none came within ten seconds), the file removed so that
    // the next download of that name lands under it again.
    downloads: (page) => pages.get(page).downloads,
    download: async (page, fileName) => {
      const path = join(pages.get(page).downloads, fileName);
      const bytes = await waitForDownload(path);
      rmSync(path, { force: true });
      return bytes;
    },
    // The page's errors and console errors, and every URL it asked for, so far.
    problems: (page) => pages.get(page).problems,
    asked: (page) => pages.get(page).asked,
    // Closes every context the check opened; the harness does it after each check.
    closePages: async () => {
      const open = contexts;
      contexts = [];
      await Promise.allSettled(open.map((context) => context.close()));
    },
  };
}
