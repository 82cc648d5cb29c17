// Idle processor use in the line input alone, without the loads and keys that
// measure.mjs takes first, so that it can be read more often and for longer: the
// editor waiting in its line input with the mark blinking, against a focused text
// field whose caret blinks, the sides taking turns in one browser. Prints the whole
// browser's share of a core and, in Chromium, the page's main thread, as the median
// and spread (lowest to highest) of the runs and the ratio to the text field's
// median; the goal (at most 1) is printed, not checked.
//
//   node web/bench/idle.mjs [build/web]
//
// LF_RUNS sets the runs (9, at least 5), LF_IDLE_SECONDS the length of one reading
// (8), LF_BROWSERS the browsers (chromium,firefox).
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { browserNames, launch, settle, typeKeys } from '../test/browser.mjs';
import { serve } from '../test/server.mjs';
import { idleRuns } from './idle_reading.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const webFolder = resolve(process.argv[2] ?? join(root, 'build/web'));
const runs = Math.max(5, Number(process.env.LF_RUNS ?? 9));
const idleSeconds = Number(process.env.LF_IDLE_SECONDS ?? 8);
const browsers = process.env.LF_BROWSERS?.split(',').filter(Boolean) ?? browserNames;

// The floor: the least a page can do while a caret blinks.
const floors = {
  '/bench/text-field.html': '<!doctype html><meta charset="utf-8"><title>Text field</title><input autofocus>',
};

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

function printFigure(title, sides, unit, goal) {
  console.log(`${title} (median, lowest to highest, ratio to the floor${goal ? `; goal at most ${goal}` : ''})`);
  const rows = sides.map(([label, values], index) => [index === sides.length - 1 ? `floor: ${label}` : label, values]);
  const width = Math.max(...rows.map(([label]) => label.length));
  const floor = median(sides.at(-1)[1]);
  for (const [index, [label, values]] of rows.entries()) {
    const [low, high] = [Math.min(...values), Math.max(...values)];
    const ratio = index === rows.length - 1 ? '' : `  ${(median(values) / floor).toFixed(2)}`;
    console.log(`  ${label.padEnd(width)}  ${median(values).toFixed(2).padStart(7)} ${unit}`
      + `  ${low.toFixed(2)} to ${high.toFixed(2)}, ${values.length} runs${ratio}`);
  }
}

async function inLineInput(page) {
  await settle(page, 'choosing');
  await page.click('#sample');
  await settle(page);
  await typeKeys(page, 'e');
  await settle(page);
}

async function idle(name, server) {
  const browser = await launch(name);
  const sides = [['editor in the line input', '/', inLineInput],
    ['a focused text field', '/bench/text-field.html', (page) => page.focus('input')]];
  let share;
  let main;
  try {
    ({ share, main } = await idleRuns(browser, server, sides, runs, idleSeconds));
  } finally {
    await browser.close();
  }
  printFigure(`${name}: idle in the line input, ${idleSeconds} s a reading: the whole browser, % of a core`,
    sides.map(([label], index) => [label, share[index]]), '%', '1');
  if (main[0].length) {
    printFigure(`${name}: idle in the line input: the page's main thread, ms a second`,
      sides.map(([label], index) => [label, main[index]]), 'ms/s');
  }
}

async function main() {
  const server = await serve(webFolder, floors);
  try {
    for (const name of browsers) await idle(name, server);
  } finally {
    await server.close();
  }
}

main().catch((error) => {
  console.log(`the benchmark stopped: ${error.stack ?? error}`);
  process.exitCode = 1;
});
