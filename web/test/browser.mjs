// What the test does in the page: start a browser, read the canvases back, type a
// key script, and wait for the run to settle.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

// puppeteer-core lives in the build tree (make test-web installs it there), or
// wherever LF_NODE_MODULES points.
const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const modules = process.env.LF_NODE_MODULES ?? join(root, 'build/web-test/node_modules');
const puppeteer = createRequire(join(modules, '..', 'package.json'))('puppeteer-core');

// The browsers the test drives, each found on PATH (or where LF_CHROMIUM and
// LF_FIREFOX point): Debian's chromium through the DevTools protocol and Debian's
// firefox-esr through WebDriver BiDi.
const executables = {
  chromium: { variable: 'LF_CHROMIUM', names: ['chromium', 'chromium-browser', 'google-chrome'] },
  firefox: { variable: 'LF_FIREFOX', names: ['firefox-esr', 'firefox'] },
};
export const browserNames = Object.keys(executables);

export function findBrowser(name = 'chromium') {
  const { variable, names } = executables[name];
  if (process.env[variable]) return process.env[variable];
  for (const candidate of names) {
    try {
      return execFileSync('sh', ['-c', `command -v ${candidate}`], { encoding: 'utf8' }).trim();
    } catch { /* try the next name */ }
  }
  throw new Error(`no ${names[0]} on PATH: install it or set ${variable}`);
}

function launchOptions(name, profile) {
  if (name === 'firefox') {
    // Web Audio may start without a gesture, as Chromium's flag below allows.
    return { browser: 'firefox', executablePath: findBrowser(name), headless: true, userDataDir: profile,
      extraPrefsFirefox: { 'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0 } };
  }
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'];
  // Chromium refuses to start as root with its sandbox on.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return { executablePath: findBrowser(name), headless: true, args, userDataDir: profile };
}

// The browser on a profile of its own, which goes when the browser is closed (or
// fails to start): puppeteer keeps a profile that it was given.
export async function launch(name = 'chromium') {
  const profile = mkdtempSync(join(tmpdir(), `lf-${name}-`));
  const removeProfile = () => rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
  let browser;
  try {
    browser = await puppeteer.launch(launchOptions(name, profile));
  } catch (error) {
    removeProfile();
    throw error;
  }
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      removeProfile();
    }
  };
  return browser;
}

// The page canvas as palette indices (255 for any other colour), and its size.
export async function readPage(page) {
  const { width, height, data } = await page.evaluate(() => {
    const canvas = document.getElementById('page');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const palette = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
      0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];
    const indexOf = new Map(palette.map((rgb, index) => [rgb, index]));
    const indices = new Uint8Array(rgba.length / 4);
    for (let i = 0; i < indices.length; i += 1) {
      const rgb = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
      indices[i] = rgba[4 * i + 3] === 255 ? (indexOf.get(rgb) ?? 255) : 255;
    }
    let text = '';
    for (let i = 0; i < indices.length; i += 0x8000) text += String.fromCharCode(...indices.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, data: btoa(text) };
  });
  return { width, height, indices: Buffer.from(data, 'base64') };
}

// The cursor mark as placed over the page: its box in page pixels (inclusive) and
// its colour, or no box while none is shown.
export async function readMark(page) {
  return page.evaluate(() => {
    const block = document.getElementById('mark');
    if (block.hidden) return { box: null, colours: [] };
    const canvas = document.getElementById('page');
    const scale = canvas.getBoundingClientRect().width / canvas.width;
    const [outer, inner] = [block.getBoundingClientRect(), canvas.getBoundingClientRect()];
    const at = (value) => Math.round(value / scale);
    const box = { left: at(outer.left - inner.left), top: at(outer.top - inner.top),
      right: at(outer.right - inner.left) - 1, bottom: at(outer.bottom - inner.top) - 1 };
    const [r, g, b] = getComputedStyle(block).backgroundColor.match(/\d+/g).map(Number);
    return { box, colours: [(r << 16) | (g << 8) | b] };
  });
}

const named = { cr: 'Enter', enter: 'Enter', esc: 'Escape', bs: 'Backspace', tab: 'Tab',
  space: 'Space', left: 'ArrowLeft', right: 'ArrowRight', up: 'ArrowUp', down: 'ArrowDown',
  home: 'Home', end: 'End', ins: 'Insert', insert: 'Insert', del: 'Delete', pageup: 'PageUp',
  pagedown: 'PageDown', lt: '<' };

// Types a key script in the replay's syntax through real key events.
export async function typeKeys(page, script) {
  for (const [, name, character] of script.matchAll(/<([^>]+)>|(.)/gsu)) {
    if (character !== undefined) {
      await page.keyboard.press(character);
      continue;
    }
    const lower = name.toLowerCase();
    const ctrl = lower.startsWith('c-');
    const base = ctrl ? lower.slice(2) : lower;
    const key = named[base] ?? (/^f\d+$/.test(base) ? base.toUpperCase() : base);
    if (ctrl) await page.keyboard.down('Control');
    await page.keyboard.press(key);
    if (ctrl) await page.keyboard.up('Control');
  }
}

// Resolves once the run waits for a key with none left, or has ended (or, with
// `choosing`, once the page offers to open a roster); gives the page's state.
export async function settle(page, until = 'run') {
  const pattern = until === 'choosing' ? '^choosing$' : '^(waiting-|ended)';
  await page.waitForFunction((source) => new RegExp(source).test(document.body.dataset.state),
    { polling: 'mutation', timeout: 20000 }, pattern);
  return page.evaluate(() => document.body.dataset.state);
}
