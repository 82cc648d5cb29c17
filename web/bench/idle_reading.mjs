// The browser's processor time while a page idles, read from /proc: the benchmarks
// of the page's idle costs share it.

import { readFileSync, readdirSync } from 'node:fs';

const ticksPerSecond = 100;
const pause = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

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

// The whole browser's share of a core while the page idles, and in Chromium the
// page's main thread in ms a second.
export async function idleReading(browser, page, idleSeconds) {
  const pid = browser.process().pid;
  let task = async () => null;
  if (browser.cdpSupported !== false) {
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    task = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  }
  await pause(2000);
  const [ticks0, task0] = [treeTicks(pid), await task()];
  await pause(idleSeconds * 1000);
  const [ticks1, task1] = [treeTicks(pid), await task()];
  return { share: ticksBetween(ticks0, ticks1) / ticksPerSecond / idleSeconds * 100,
    main: task0 === null ? null : (task1 - task0) / idleSeconds * 1000 };
}

// Each run opens every side's page in a fresh context, brings it into the state its
// `ready` makes, and reads the idle browser; the sides take turns, so that a busy
// machine weighs on both alike. Gives each side's readings, by the order of `sides`.
export async function idleRuns(browser, server, sides, runs, idleSeconds) {
  const share = sides.map(() => []);
  const main = sides.map(() => []);
  for (let run = 0; run < runs; run += 1) {
    for (const [index, [, path, ready]] of sides.entries()) {
      const context = await browser.createBrowserContext();
      try {
        const page = await context.newPage();
        await page.goto(`${server.origin}${path}`);
        await page.bringToFront();
        await ready(page);
        const reading = await idleReading(browser, page, idleSeconds);
        share[index].push(reading.share);
        if (reading.main !== null) main[index].push(reading.main);
      } finally {
        await context.close();
      }
    }
  }
  return { share, main };
}
