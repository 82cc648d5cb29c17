// What the test does in the page: start Chromium, read the canvases back, type a
// key script, and wait for the run to settle.
import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

// puppeteer-core lives in the build tree (make test-web installs it there), or
// wherever LF_NODE_MODULES points.
const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const modules = process.env.LF_NODE_MODULES ?? join(root, 'build/web-test/node_modules');
const puppeteer = createRequire(join(modules, '..', 'package.json'))('puppeteer-core');

export function findChromium() {
  if (process.env.LF_CHROMIUM) return process.env.LF_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* try the next name */ }
  }
  throw new Error('no Chromium on PATH: install it or set LF_CHROMIUM');
}

export async function launch() {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'];
  // Chromium refuses to start as root with its sandbox on.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: findChromium(), headless: true, args,
    userDataDir: mkdtempSync(join(tmpdir(), 'lf-chromium-')) });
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

// The cursor mark as drawn on its canvas: the box of its painted pixels and their colours.
export async function readMark(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('mark');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let box = null;
    const colours = new Set();
    for (let y = 0; y < canvas.height; y += 1) {
      for (let x = 0; x < canvas.width; x += 1) {
        const at = 4 * (y * canvas.width + x);
        if (rgba[at + 3] === 0) continue;
        colours.add((rgba[at] << 16) | (rgba[at + 1] << 8) | rgba[at + 2]);
        box ??= { left: x, top: y, right: x, bottom: y };
        box.left = Math.min(box.left, x);
        box.right = Math.max(box.right, x);
        box.bottom = Math.max(box.bottom, y);
      }
    }
    return { box, colours: [...colours] };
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

// Resolves once the run waits for a key with none left, or has ended.
export async function settle(page) {
  await page.waitForFunction(() => /^(waiting-|ended|choosing)/.test(document.body.dataset.state),
    { polling: 'mutation', timeout: 20000 });
  return page.evaluate(() => document.body.dataset.state);
}
