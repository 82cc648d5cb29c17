// The page's run around the editor: the roster opened from a folder or file and
// saved into it in place (Chromium's File System Access API, driven with real
// handles of the Origin Private File System in place of the pickers), the folder
// remembered for a later visit, the page loaded offline from its worker, the keys
// kept while a roster loads, the messages for files that are no roster and pages
// that cannot run, and the page on a narrow screen. Saved files are compared byte
// for byte with what leatherfist-replay writes for the same keys.
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const webFolder = resolve(process.argv[2] ?? join(here, '../../../build/web'));
const name = 'BCDATA1.DAT';

// One boxer edited in every field, the money left, saved.
const editBoxer = ['e', '<Esc>5<CR><Esc>30<CR><Esc>20<CR><Esc>9<CR><Esc>12<CR><Esc>3<CR><Esc>1<CR>',
  '<Esc>200<CR><Esc>180<CR><Esc>150<CR><Esc>170<CR>', 'n', 'y'];

// The pickers give folders of the page's private file system: the folder named by
// window.lfFolder, or its file named by window.lfFile.
function pickFromPrivateFiles(page) {
  return page.evaluateOnNewDocument(() => {
    const folder = async () => (await navigator.storage.getDirectory())
      .getDirectoryHandle(window.lfFolder ?? 'GAME', { create: true });
    window.showDirectoryPicker = folder;
    window.showOpenFilePicker = async () => [await (await folder()).getFileHandle(window.lfFile ?? 'BCDATA1.DAT')];
  });
}

// Puts files ({ name: bytes }) into the private folder `folder`, emptied first.
async function putFiles(page, folder, files) {
  const encoded = Object.fromEntries(Object.entries(files).map(([file, bytes]) => [file, Buffer.from(bytes).toString('base64')]));
  await page.evaluate(async (folderName, data) => {
    const root = await navigator.storage.getDirectory();
    await root.removeEntry(folderName, { recursive: true }).catch(() => {});
    const folder = await root.getDirectoryHandle(folderName, { create: true });
    for (const [file, base64] of Object.entries(data)) {
      const writable = await (await folder.getFileHandle(file, { create: true })).createWritable();
      await writable.write(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
      await writable.close();
    }
    window.lfFolder = folderName;
  }, folder, encoded);
}

async function readPrivateFile(page, folder, file) {
  const base64 = await page.evaluate(async (folderName, fileName) => {
    const root = await navigator.storage.getDirectory();
    const handle = await (await root.getDirectoryHandle(folderName)).getFileHandle(fileName);
    const bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
    let text = '';
    for (const byte of bytes) text += String.fromCharCode(byte);
    return btoa(text);
  }, folder, file);
  return Buffer.from(base64, 'base64');
}

const text = (page, id) => page.$eval(`#${id}`,
  (element) => (element.hidden ? '' : element.textContent.replace(/\s+/g, ' ').trim()));
const state = (page) => page.evaluate(() => document.body.dataset.state);
const sameBytes = (a, b) => a !== null && Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0;

// Three boxers edited one after another from the opened folder, each saved into the
// file in place and equal to the replay's roster; the page's roster follows.
async function checkThreeInPlace(t) {
  const page = await t.newPage({ beforeLoad: pickFromPrivateFiles });
  await putFiles(page, 'GAME', { [name]: t.sample });
  let roster = t.sample;
  const starts = [() => page.click('#open-folder'), () => page.click('#another'), () => page.click('#another')];
  for (const [boxer, start] of starts.entries()) {
    const what = `in place, boxer ${boxer + 1}`;
    const run = await t.beginRun(page, what, roster, name, start);
    const last = await t.runSteps(page, run, [...Array(boxer).fill('n'), ...editBoxer]);
    const onDisk = await readPrivateFile(page, 'GAME', name);
    t.check(`${what}: the file in the folder equals the replay's roster`, sameBytes(onDisk, last.roster)
      && !sameBytes(onDisk, roster), `${onDisk.length} bytes`);
    t.check(`${what}: the page says where it saved, offering no download`,
      await text(page, 'saved-where') === `Boxer ${boxer + 1} was saved into ${name} in GAME.`
      && await text(page, 'download') === '', await text(page, 'saved-where'));
    roster = last.roster;
  }
  const shared = await page.evaluate(async () => {
    const { currentRoster } = await import('./page.js');
    const { bytes, name: file, place } = currentRoster();
    return { length: bytes.length, sum: bytes.reduce((a, b) => (a * 31 + b) % 1000003, 0), file, place };
  });
  const sum = roster.reduce((a, b) => (a * 31 + b) % 1000003, 0);
  t.check('in place: the page\'s roster is the saved file', shared.length === roster.length && shared.sum === sum
    && shared.file === name && shared.place === 'folder', JSON.stringify(shared));
}

// A record changed on disk after it was read: its save writes nothing and says so;
// a change elsewhere in the file does not stop the save, as on the desktop.
async function checkChangedOnDisk(t) {
  const cases = [
    { what: 'its own record', offset: 40, refused: true },
    { what: 'another record', offset: 208 + 40, refused: false },
  ];
  for (const { what, offset, refused } of cases) {
    const page = await t.newPage({ beforeLoad: pickFromPrivateFiles });
    await putFiles(page, 'GAME', { [name]: t.sample });
    const run = await t.beginRun(page, `changed on disk, ${what}`, t.sample, name, () => page.click('#open-folder'));
    const last = await t.runSteps(page, run, editBoxer.slice(0, -1));
    const changed = Buffer.from(t.sample);
    changed[offset] ^= 0x5a;
    await putFiles(page, 'GAME', { [name]: changed });
    await t.typeKeys(page, 'y');
    await t.settle(page);
    const onDisk = await readPrivateFile(page, 'GAME', name);
    const expected = Buffer.from(t.replay(t.sample, name, `${run.script}y`).roster);
    expected[offset] = changed[offset];
    const said = await text(page, 'saved-where');
    if (refused) {
      t.check(`changed on disk, ${what}: nothing written, and the page says so`, sameBytes(onDisk, changed)
        && await text(page, 'outcome') === 'Not saved.'
        && said === `${name} was changed by another program since this boxer was read: nothing was written.`, said);
    } else {
      t.check(`changed on disk, ${what}: the boxer is saved beside the change`, sameBytes(onDisk, expected)
        && !sameBytes(last.roster, expected) && said.startsWith('Boxer 1 was saved'), said);
    }
  }
}

// The roster found in the folder as the desktop editor finds it.
async function checkFolderNames(t) {
  const cases = [
    { files: ['bcdata1.dat', 'README.TXT'], opens: 'bcdata1.dat' },
    { files: ['BCDATA1.DAT', 'bcdata1.dat'], opens: 'BCDATA1.DAT' },
    { files: ['bcdata1.dat', 'Bcdata1.DAT'],
      says: 'Cannot choose between GAME/Bcdata1.DAT and GAME/bcdata1.dat: rename the one to keep to BCDATA1.DAT.' },
    { files: ['BCDATA2.DAT'], says: 'There is no BCDATA1.DAT in GAME: open the folder the game is in.' },
  ];
  const page = await t.newPage({ beforeLoad: pickFromPrivateFiles });
  for (const { files, opens, says } of cases) {
    const what = `a folder of ${files.join(' and ')}`;
    await putFiles(page, 'GAME', Object.fromEntries(files.map((file, i) => [file, t.sample.subarray(i * 208)])));
    await page.click('#open-folder');
    if (opens) {
      await t.settle(page);
      const expected = t.replay(t.sample.subarray(files.indexOf(opens) * 208), opens, '');
      await t.comparePage(page, expected, `${what}: opens ${opens}`);
      await t.typeKeys(page, '<Esc>');
      await t.settle(page);
      await page.click('#again');
    } else {
      await t.settle(page, 'choosing');
      t.check(`${what}: refused, naming why`, await text(page, 'problem') === says, await text(page, 'problem'));
    }
  }
}

// A page that opened the sample from the folder GAME and quit at once.
async function openedAndQuit(t) {
  const page = await t.newPage({ beforeLoad: pickFromPrivateFiles });
  await putFiles(page, 'GAME', { [name]: t.sample });
  await page.click('#open-folder');
  await t.settle(page);
  await t.typeKeys(page, '<Esc>');
  await t.settle(page);
  return page;
}

// A later visit offers the folder of the last, asking the browser's permission when
// it must; refused, nothing opens.
async function checkRemembered(t) {
  const cases = [{ answer: 'granted', opens: true }, { answer: 'denied', opens: false }];
  for (const { answer, opens } of cases) {
    const first = await openedAndQuit(t);
    const later = await first.browserContext().newPage();
    await later.setViewport({ width: 1000, height: 800 });
    await later.evaluateOnNewDocument((granted) => {
      window.lfAsked = 0;
      const prototype = FileSystemHandle.prototype;
      const query = prototype.queryPermission;
      prototype.queryPermission = function askedOnce(...args) {
        return window.lfAsked ? query.apply(this, args) : Promise.resolve('prompt');
      };
      prototype.requestPermission = async function request() {
        window.lfAsked += 1;
        return granted;
      };
    }, answer);
    await later.goto(`${t.origin}/`);
    await t.settle(later, 'choosing');
    const offered = await text(later, 'reopen');
    t.check(`a later visit offers the folder again (${answer})`, offered === `Open ${name} from GAME again`, offered);
    await later.click('#reopen');
    const asked = () => later.evaluate(() => window.lfAsked);
    if (opens) {
      await t.settle(later);
      await t.comparePage(later, t.replay(t.sample, name, ''), 'the remembered folder opens');
      t.check('the permission was asked once', await asked() === 1, `${await asked()} times`);
      await t.typeKeys(later, 'nn');
      await t.settle(later);
      await t.comparePage(later, t.replay(t.sample, name, 'nn'), 'the remembered folder runs');
    } else {
      await t.settle(later, 'choosing');
      t.check('a refused permission opens nothing and says so', await asked() === 1
        && await text(later, 'problem') === 'The browser was not allowed to open GAME: open it again.',
      await text(later, 'problem'));
    }
  }
}

// A whole new roster (an import's result) goes in place with a save's check.
async function checkReplace(t) {
  const page = await openedAndQuit(t);
  const replace = (bytes) => page.evaluate(async (base64) => {
    const { replaceRoster } = await import('./page.js');
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    return replaceRoster(bytes, { reason: 'The import' }).catch((error) => ({ error: error.message }));
  }, Buffer.from(bytes).toString('base64'));
  const shorter = t.sample.subarray(0, 5 * 208);
  let outcome = await replace(shorter);
  t.check('a new roster is written in place', sameBytes(await readPrivateFile(page, 'GAME', name), shorter)
    && outcome.written === 'in-place' && outcome.message === `The import was written into ${name} in GAME.`,
  JSON.stringify(outcome));
  const changed = Buffer.from(shorter);
  changed[300] ^= 1;
  await putFiles(page, 'GAME', { [name]: changed });
  outcome = await replace(t.sample);
  t.check('a new roster is not written over a file changed since', sameBytes(await readPrivateFile(page, 'GAME', name), changed)
    && outcome.error === `${name} was changed by another program since it was read: nothing was written.`,
  JSON.stringify(outcome));
}

// After one visit the page loads and runs with the server gone; Chromium can install it.
async function checkOffline(t) {
  const page = await t.newPage();
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
  const before = t.server.requests.length;
  t.server.setAnswering(false);
  try {
    await page.setOfflineMode(true);
    await page.reload();
    await t.settle(page, 'choosing');
    const run = await t.beginRun(page, 'offline', t.sample, name, () => page.click('#sample'));
    await t.runSteps(page, run, ['n', 'e', '<Esc>7<CR>']);
    // The browser itself still asks for the worker's script, to look for a new one.
    const reached = t.server.requests.slice(before).filter((path) => path !== '/sw.js');
    t.check('offline, nothing of the page reached the server', reached.length === 0, reached.join(' '));
  } finally {
    t.server.setAnswering(true);
    await page.setOfflineMode(false);
  }
  // A browser context of the test's own is private, where nothing installs.
  const plain = await page.browser().newPage();
  try {
    await plain.goto(`${t.origin}/`);
    await t.settle(plain, 'choosing');
    const cdp = await plain.createCDPSession();
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    t.check('the page can be installed as an app', installabilityErrors.length === 0,
      JSON.stringify(installabilityErrors));
  } finally {
    await plain.close();
  }
}

// The .wasm comes once, by the preload the page's head starts.
async function checkPreload(t) {
  const warnings = [];
  const page = await t.newPage({ beforeLoad: (p) => p.on('console', (m) => warnings.push(m.text())) });
  const wasm = t.asked(page).filter((url) => url.endsWith('/leatherfist.wasm'));
  t.check('the .wasm is fetched once, through its preload', wasm.length === 1
    && !warnings.some((line) => /preload/i.test(line)), [...wasm, ...warnings].join(' '));
}

// Keys typed while the roster loads reach the editor; after the end, Enter alone
// starts nothing, and the controls are there from the keyboard.
async function checkKeys(t) {
  const page = await t.newPage({ beforeLoad: (p) => p.evaluateOnNewDocument(() => {
    const fetched = window.fetch;
    window.lfSlow = true;
    window.fetch = async (...args) => {
      const response = await fetched(...args);
      if (window.lfSlow && String(args[0]).includes('sample')) await new Promise((r) => setTimeout(r, 700));
      return response;
    };
  }) });
  await page.click('#sample');
  await t.typeKeys(page, 'nnn');
  const whileLoading = await state(page);
  await t.settle(page);
  t.check('keys were typed while the roster loaded', whileLoading === 'starting', whileLoading);
  await t.comparePage(page, t.replay(t.sample, name, 'nnn'), 'keys typed while loading');
  const hint = await text(page, 'focus-hint');
  await page.focus('#help').catch(() => {});
  await page.evaluate(() => document.activeElement?.blur());
  const away = await text(page, 'focus-hint');
  await t.typeKeys(page, '<Esc>');
  t.check('the line under the page says where the keys go', hint === 'Typing goes to the editor; Shift+Tab leaves it.'
    && away === 'Click the page or press Tab to type into the editor.', `${hint} / ${away}`);
  t.check('keys typed away from the page do not reach the editor', (await state(page)).startsWith('waiting-'));
  await page.click('#page');
  await t.typeKeys(page, '<Esc>');
  t.check('the run ends', await t.settle(page) === 'ended');
  await t.typeKeys(page, '<CR><CR><CR>');
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  t.check('Enter after the end starts nothing', await state(page) === 'ended' && await text(page, 'after') !== '');
  // From the end, Tab reaches "Edit another boxer", and Enter on it starts the run.
  await page.keyboard.press('Tab');
  const focused = await page.evaluate(() => document.activeElement.id);
  const ring = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
  await page.evaluate(() => { window.lfSlow = false; });
  await page.keyboard.press('Enter');
  t.check('Tab and Enter choose "Edit another boxer", its focus shown', focused === 'another' && ring !== 'none'
    && (await t.settle(page)).startsWith('waiting-'), `${focused}, outline ${ring}`);
  await t.typeKeys(page, '<Esc>');
  await t.settle(page);
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await t.settle(page, 'choosing');
  const reached = [await page.evaluate(() => document.activeElement.id)];
  for (let i = 0; i < 8; i += 1) {
    await page.keyboard.press('Tab');
    reached.push(await page.evaluate(() => document.activeElement.id));
  }
  const wanted = [...(t.browser === 'chromium' ? ['open-folder'] : []), 'open-file', 'sample', 'page'];
  t.check('the start\'s controls and the page are reached by Tab', wanted.every((id) => reached.includes(id))
    && !reached.includes('file'), reached.join(' '));
}

// Files that are no roster, and pages that cannot run, each with its own words.
async function checkMessages(t) {
  const page = await t.newPage();
  const folder = t.scratchFolder('lf-files-');
  const upload = async (bytes, file) => {
    const path = join(folder, file);
    (await import('node:fs')).writeFileSync(path, bytes);
    await (await page.$('#file')).uploadFile(path);
  };
  await upload(Buffer.alloc(0), name);
  await t.settle(page, 'choosing');
  t.check('an empty roster is not run, and the page says so',
    await text(page, 'problem') === `${name}: empty roster, nothing to show.`, await text(page, 'problem'));
  const png = Buffer.concat([Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex'), Buffer.alloc(300, 7)]);
  for (const edit of [false, true]) {
    await upload(png, 'picture.png');
    await page.waitForFunction(() => document.body.dataset.state === 'doubting', { timeout: 20000 });
    const doubt = await text(page, 'doubt-text');
    t.check(`a file that is no roster is questioned before editing (${edit ? 'edited' : 'put back'})`,
      doubt.startsWith('picture.png is 316 bytes, not a whole number of 208-byte boxer records'), doubt);
    await page.click(edit ? '#doubt-edit' : '#doubt-back');
    if (edit) {
      await t.settle(page);
      await t.comparePage(page, t.replay(png, name, ''), 'the questioned file, edited anyway');
    } else {
      t.check('put back, nothing runs', await t.settle(page, 'choosing') === 'choosing');
    }
  }
  const cannot = [
    { what: 'without WebAssembly', open: (p) => p.evaluateOnNewDocument(() => { delete window.WebAssembly; }),
      says: 'This browser cannot run WebAssembly, which the editor needs: open the page in a current Firefox,'
        + ' Chrome, Edge or Safari.' },
    { what: 'opened from a file', url: pathToFileURL(join(webFolder, 'index.html')).href,
      says: 'This page cannot run from a file on disk: serve this folder over HTTP, for example'
        + ' python3 -m http.server, and open the address it prints.' },
  ];
  for (const { what, open, url, says } of cannot) {
    const other = await t.newPage({ beforeLoad: open, until: null });
    if (url) await other.goto(url);
    await other.waitForFunction(() => document.body.dataset.state === 'unusable', { timeout: 20000 })
      .catch(() => {});
    t.check(`a page ${what} says why it cannot run`, await text(other, 'problem') === says
      && await text(other, 'start') === '', await text(other, 'problem'));
  }
}

// Where the browser cannot write in place, the page says that a save must be copied
// back, and the save downloads.
async function checkDownloadOnly(t) {
  const page = await t.newPage();
  t.check('the page says a save must be copied back', await text(page, 'copy-back') === 'This browser cannot write'
    + ' into the game folder: after a save, copy the downloaded BCDATA1.DAT back into it.'
    && await text(page, 'open-folder') === '', await text(page, 'copy-back'));
  const folder = t.scratchFolder('lf-files-');
  (await import('node:fs')).writeFileSync(join(folder, name), t.sample);
  const run = await t.beginRun(page, 'download only', t.sample, name,
    async () => (await page.$('#file')).uploadFile(join(folder, name)));
  const last = await t.runSteps(page, run, editBoxer);
  t.check('download only: the downloaded roster equals the replay\'s', sameBytes(await t.download(page, name), last.roster));
  t.check('download only: the page says to copy it back', await text(page, 'saved-where')
    === `Copy the downloaded ${name} into the game folder, over the old one, to keep the changes.`);
  await page.click('#another');
  await t.settle(page);
  await t.comparePage(page, t.replay(last.roster, name, ''), 'download only: "Edit another boxer" runs on the saved roster');
}

// Whole enlargements where the width allows, the width filled below 640 CSS pixels,
// and the on-screen keys on a narrow screen.
async function checkNarrow(t) {
  const cases = [
    // The width the page is given, less its margins, whatever a scroll bar takes.
    { width: 390, height: 844, ratio: 3, keys: true, css: 'fit' },
    { width: 700, height: 900, ratio: 1, keys: false, css: 640 },
    { width: 1400, height: 1200, ratio: 1, keys: false, css: 1280 },
  ];
  const page = await t.newPage();
  await page.click('#sample');
  await t.settle(page);
  for (const { width, height, ratio, keys, css } of cases) {
    await page.setViewport({ width, height, deviceScaleFactor: ratio });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const shown = await page.evaluate(() => ({ width: document.getElementById('page').getBoundingClientRect().width,
      room: document.documentElement.clientWidth - 16, keys: !document.getElementById('onscreen-keys').hidden }));
    const wanted = css === 'fit' ? shown.room : css;
    t.check(`at ${width} x ${height}: the page ${css} CSS pixels wide, on-screen keys ${keys ? 'shown' : 'hidden'}`,
      Math.abs(shown.width - wanted) < 0.5 && shown.keys === keys, JSON.stringify(shown));
  }
}

export default async function runAndStorageChecks(t) {
  if (t.browser === 'chromium') {
    await checkThreeInPlace(t);
    await checkChangedOnDisk(t);
    await checkFolderNames(t);
    await checkRemembered(t);
    await checkReplace(t);
    await checkOffline(t);
  } else {
    await checkDownloadOnly(t);
  }
  await checkPreload(t);
  await checkKeys(t);
  await checkMessages(t);
  await checkNarrow(t);
}
