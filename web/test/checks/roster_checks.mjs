// The whole roster in the page (roster.js) against the roster tool run natively on
// the same bytes: the table's rows, their sorting and filtering, the export's bytes,
// the import's lines and the roster it writes; choosing a row and the on-screen keys
// against the replay.
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const rosterName = 'BCDATA1.DAT';

// The columns of the table, in order, as the tool names them.
const columns = ['record', 'name', 'height', 'weight', 'rank', 'total_fights', 'wins', 'losses', 'kos',
  'tkos', 'disqualified', 'speed', 'power', 'stamina', 'overall', 'money', 'complete'];

// leatherfist-roster on a copy of `roster` in a folder of its own, which is also the
// working folder, so that its lines name files as the page's do. `files` are put
// beside the roster first.
function tool(t, roster, args, files = {}) {
  const folder = t.scratchFolder('lf-roster-tool-');
  writeFileSync(join(folder, rosterName), roster);
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(folder, name), bytes);
  const run = spawnSync(t.rosterTool, args, { cwd: folder });
  const lines = (bytes) => bytes.toString('utf8').split('\n').filter((line) => line !== '');
  return { status: run.status, stdout: run.stdout, out: lines(run.stdout), err: lines(run.stderr),
    roster: readFileSync(join(folder, rosterName)) };
}

// A roster of many made-up boxers: the sample's twelve over and over, the last
// record cut short, so that the table has more rows than it draws at once.
function bigRoster(sample, copies) {
  return Buffer.concat(Array(copies).fill(sample)).subarray(0, copies * sample.length - 100);
}

// A file of `bytes` named `name` dropped on the element `selector` names.
function dropFile(page, selector, bytes, name) {
  return page.evaluate((where, data, fileName) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], fileName));
    document.querySelector(where)
      .dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, selector, Buffer.from(bytes).toString('base64'), name);
}

// Opens `roster` by a drop on the page, as a user would; the editor starts on it.
async function openRoster(t, page, roster, name = rosterName) {
  await dropFile(page, '#drop', roster, name);
  await t.settle(page);
  await page.waitForFunction((boxers) => document.getElementById('roster').dataset.boxers === String(boxers),
    { polling: 'mutation', timeout: 20000 }, Math.ceil(roster.length / 208));
}

// The table as shown: the columns' names and each drawn row's texts.
function readTable(page) {
  return page.evaluate(() => ({
    columns: [...document.querySelectorAll('#roster thead th')].map((cell) => cell.dataset.column),
    rows: [...document.querySelectorAll('#roster-rows tr')].map((row) => [...row.cells].map((cell) => cell.textContent)),
    count: document.querySelector('#roster .roster-count').textContent,
    more: document.querySelector('#roster .roster-more').hidden ? ''
      : document.querySelector('#roster .roster-more').textContent,
    sorted: [...document.querySelectorAll('#roster th[aria-sort]')].map((cell) => `${cell.dataset.column} ${cell.getAttribute('aria-sort')}`),
  }));
}

// The tool's rows as the table shows them.
function expectedCells(rows) {
  return rows.map((row) => columns.map((key) => (key === 'complete' ? (row.complete ? 'yes' : 'no') : String(row[key]))));
}

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

function firstDifference(shown, expected) {
  const at = expected.findIndex((row, index) => !same(row, shown[index]));
  return at < 0 ? `${shown.length} rows for ${expected.length}`
    : `row ${at}: ${JSON.stringify(shown[at])} for ${JSON.stringify(expected[at])}`;
}

async function checkTable(t, page) {
  const roster = bigRoster(t.sample, 25);
  await openRoster(t, page, roster);
  const listed = JSON.parse(tool(t, roster, ['list', '--format', 'json']).stdout);
  const byRecord = (a, b) => a.record - b.record;
  let table = await readTable(page);
  t.check('the table has every column of the tool\'s list', same(table.columns, columns), table.columns.join(' '));
  t.check('the table draws the first 200 rows of the tool\'s list, each cell as the tool has it',
    same(table.rows, expectedCells(listed.slice(0, 200))), firstDifference(table.rows, expectedCells(listed.slice(0, 200))));
  t.check('the table says how many boxers and how many are drawn', table.count === '300 boxers'
    && table.more === 'Showing the first 200 of 300. Show 100 more', `${table.count} / ${table.more}`);
  await page.click('#roster .roster-more button');
  table = await readTable(page);
  t.check('"Show more" draws the rest, the last boxer incomplete', same(table.rows, expectedCells(listed))
    && table.more === '' && table.rows.at(-1).at(-1) === 'no', firstDifference(table.rows, expectedCells(listed)));

  // Each order as the tool's rows sorted in node; ties keep the order of the records.
  const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });
  const sorts = [
    { what: 'money, by a click', column: 'money', by: 'click', sorted: 'money ascending',
      order: (a, b) => a.money - b.money || byRecord(a, b) },
    { what: 'money again, the other way', column: 'money', by: 'click', sorted: 'money descending',
      order: (a, b) => b.money - a.money || byRecord(b, a) },
    { what: 'name, by Enter on its heading', column: 'name', by: 'Enter', sorted: 'name ascending',
      order: (a, b) => collator.compare(a.name, b.name) || byRecord(a, b) },
    { what: 'rank, by Space on its heading', column: 'rank', by: ' ', sorted: 'rank ascending',
      order: (a, b) => a.rank - b.rank || byRecord(a, b) },
  ];
  for (const sort of sorts) {
    const heading = `#roster thead th[data-column="${sort.column}"] button`;
    if (sort.by === 'click') {
      await page.click(heading);
    } else {
      await page.focus(heading);
      await page.keyboard.press(sort.by);
    }
    table = await readTable(page);
    const expected = expectedCells(listed.slice().sort(sort.order).slice(0, 200));
    t.check(`sorted by ${sort.what}`, same(table.rows, expected) && same(table.sorted, [sort.sorted]),
      `${table.sorted.join(', ')}; ${firstDifference(table.rows, expected)}`);
  }

  // The filter, in the order sorted last (rank); any letter case matches.
  const filters = [
    { typed: 'MA', wanted: 'ma' },
    { typed: 'kid pep', wanted: 'kid pep' },
    { typed: 'nobody at all', wanted: 'nobody at all' },
  ];
  for (const { typed, wanted } of filters) {
    await page.$eval('#roster-filter', (input) => { input.value = ''; });
    await page.type('#roster-filter', typed);
    table = await readTable(page);
    const matching = listed.filter((row) => row.name.toLowerCase().includes(wanted))
      .sort((a, b) => a.rank - b.rank || byRecord(a, b));
    t.check(`the filter "${typed}" shows the boxers whose name holds it, and says how many`,
      same(table.rows, expectedCells(matching.slice(0, 200))) && table.count === `${matching.length} of 300 boxers`,
      `${table.count}; ${firstDifference(table.rows, expectedCells(matching.slice(0, 200)))}`);
  }
}

// A row chosen with the mouse and one with the keyboard each start the editor on
// that boxer, as the replay starting at that record shows it.
async function checkChoosing(t, page) {
  await t.beginRun(page, 'a run at its menu', t.sample, rosterName, () => openRoster(t, page, t.sample));
  // At the menu nothing is lost: the run there ends and the chosen boxer is shown.
  const third = await t.beginRun(page, 'boxer 3 chosen at the menu', t.sample, rosterName,
    () => page.click('#roster-rows tr[data-record="3"] button'), { record: 3 });
  // In the middle of an edit the page says so, and the edit goes on where it was.
  await page.focus('#page');
  await t.runSteps(page, third, ['e']);
  await page.click('#roster-rows tr[data-record="4"] button');
  const said = await page.$eval('#roster .roster-said', (line) => line.textContent);
  t.check('a row chosen in the middle of an edit says to finish it first', said
    === 'The editor is in the middle of an edit: finish it, then choose boxer 4 again.', said);
  await page.focus('#page');
  await t.runSteps(page, third, ['<CR><CR><CR><CR><CR><CR><CR><CR><CR><CR><CR>', 'n', 'n']);
  const choices = [
    { record: 5, choose: () => page.click('#roster-rows tr[data-record="5"] td:nth-child(5)'), by: 'a click on its row' },
    { record: 9, by: 'Enter on its button', choose: async () => {
      await page.focus('#roster-rows tr[data-record="9"] button');
      await page.keyboard.press('Enter');
    } },
  ];
  for (const { record, choose, by } of choices) {
    const run = await t.beginRun(page, `boxer ${record} chosen by ${by}`, t.sample, rosterName, choose, { record });
    await t.runSteps(page, run, ['n']);
    await t.typeKeys(page, '<Esc>');
    await t.settle(page);
  }
}

// Exports made while the editor waits at its menu; the run goes on after them.
async function checkExport(t, page) {
  const run = await t.beginRun(page, 'exports during a run', t.sample, rosterName,
    () => openRoster(t, page, t.sample));
  for (const format of ['csv', 'json']) {
    await page.click(`#roster .roster-tools button[data-format="${format}"]`);
    const name = `BCDATA1-export.${format}`;
    const file = await t.download(page, name);
    const expected = tool(t, t.sample, ['export', '--format', format]).stdout;
    t.check(`the ${format.toUpperCase()} export downloads as ${name}, byte for byte the tool's`,
      file !== null && Buffer.compare(file, expected) === 0,
      file === null ? 'nothing downloaded' : `${file.length} bytes against ${expected.length}`);
  }
  await page.focus('#page');
  await t.runSteps(page, run, ['n', '<Esc>']);
}

// The import's lines and state as shown.
function readImport(page) {
  return page.evaluate(() => {
    const area = document.querySelector('#roster .roster-import');
    return { state: area.dataset.state ?? '', outcome: area.querySelector('.roster-import-outcome').textContent,
      lines: [...area.querySelectorAll('.roster-lines li')].map((line) => line.textContent),
      confirm: !area.querySelector('button.roster-confirm').hidden };
  });
}

async function waitForImport(page, states) {
  await page.waitForFunction((wanted) => wanted.includes(document.querySelector('#roster .roster-import').dataset.state),
    { polling: 'mutation', timeout: 20000 }, states);
  return readImport(page);
}

async function pageRoster(page) {
  const base64 = await page.evaluate(async () => {
    const { currentRoster } = await import(new URL('page.js', document.baseURI).href);
    const { bytes } = currentRoster();
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// Hands `bytes` to the import as the file `name`: through its file picker, or by a drop.
async function giveImport(t, page, name, bytes, how) {
  if (how === 'drop') {
    await dropFile(page, '#roster .roster-import', bytes, name);
    return;
  }
  const path = join(t.scratchFolder('lf-import-'), name);
  writeFileSync(path, bytes);
  // The button, pressed from the keyboard, opens the browser's file chooser.
  const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 10000 }),
    page.focus('#roster .roster-import button').then(() => page.keyboard.press('Enter'))]);
  await chooser.accept([path]);
}

// The sample's export with `edits` made to it: [record, field, value] each.
function editedExport(t, format, edits) {
  const exported = tool(t, t.sample, ['export', '--format', format]).stdout.toString('utf8');
  if (format === 'json') {
    const rows = JSON.parse(exported);
    for (const [record, field, value] of edits) rows[record - 1][field] = value;
    return Buffer.from(JSON.stringify(rows, null, 1));
  }
  const lines = exported.split('\n');
  const header = lines[0].split(',');
  for (const [record, field, value] of edits) {
    const cells = lines[record].split(',');
    cells[header.indexOf(field)] = String(value);
    lines[record] = cells.join(',');
  }
  return Buffer.from(lines.join('\n'));
}

async function checkRefusedImport(t, page) {
  await openRoster(t, page, t.sample);
  const cases = [
    { how: 'picker', name: 'boxers.csv', format: 'csv' },
    { how: 'drop', name: 'boxers.json', format: 'json' },
  ];
  for (const { how, name, format } of cases) {
    // One good change and two that the tool refuses.
    const file = editedExport(t, format, [[3, 'rank', 11], [4, 'rank', 52], [6, 'speed', 0]]);
    const native = tool(t, t.sample, ['import', '--dry-run', name], { [name]: file });
    await giveImport(t, page, name, file, how);
    const shown = await waitForImport(page, ['refused']);
    t.check(`a refused ${format.toUpperCase()} import (${how}) shows every problem line of the tool`,
      native.status === 1 && native.err.length === 3 && same(shown.lines, native.err),
      `${JSON.stringify(shown.lines)} for ${JSON.stringify(native.err)}`);
    t.check(`a refused ${format.toUpperCase()} import (${how}) says nothing was written and offers no write`,
      shown.outcome === `${name} was refused. Nothing was written.` && !shown.confirm, JSON.stringify(shown));
    t.check(`a refused ${format.toUpperCase()} import (${how}) leaves the roster as it was`,
      Buffer.compare(await pageRoster(page), t.sample) === 0
      && await page.evaluate(() => document.body.dataset.state) === 'waiting-menu');
  }
}

async function checkGoodImport(t, page) {
  await openRoster(t, page, t.sample);
  await page.focus('#page');
  await t.typeKeys(page, '<Esc>');
  await t.settle(page);
  const name = 'changes.csv';
  const file = editedExport(t, 'csv', [[3, 'rank', 11], [7, 'money', 16777215]]);
  const dry = tool(t, t.sample, ['import', '--dry-run', name], { [name]: file });
  const done = tool(t, t.sample, ['import', '--no-backup', name], { [name]: file });
  await giveImport(t, page, name, file, 'picker');
  let shown = await waitForImport(page, ['checked', 'refused']);
  t.check('a good import shows the changes the tool would make, and waits to be told',
    dry.status === 0 && dry.out.length === 3 && same(shown.lines, dry.out) && shown.confirm,
    `${JSON.stringify(shown.lines)} for ${JSON.stringify(dry.out)}`);
  t.check('before the yes nothing was written', Buffer.compare(await pageRoster(page), t.sample) === 0);
  await page.click('#roster button.roster-confirm');
  shown = await waitForImport(page, ['written', 'refused']);
  t.check('after the yes the import shows the tool\'s lines of the write and where it went',
    shown.state === 'written' && same(shown.lines, done.out) && /BCDATA1\.DAT/.test(shown.outcome),
    JSON.stringify(shown));
  t.check('the page\'s roster is the tool\'s import of the same file, byte for byte',
    Buffer.compare(await pageRoster(page), done.roster) === 0 && Buffer.compare(done.roster, t.sample) !== 0);
  const downloaded = await t.download(page, rosterName);
  t.check('the imported roster downloads, byte for byte the tool\'s import',
    downloaded !== null && Buffer.compare(downloaded, done.roster) === 0,
    downloaded === null ? 'nothing downloaded' : `${downloaded.length} bytes`);
  const table = await readTable(page);
  const listed = JSON.parse(tool(t, done.roster, ['list', '--format', 'json']).stdout);
  t.check('the table is listed again from the imported roster', same(table.rows, expectedCells(listed)),
    firstDifference(table.rows, expectedCells(listed)));
  const run = await t.beginRun(page, 'the imported roster', done.roster, rosterName,
    () => page.click('#roster-rows tr[data-record="7"] button'), { record: 7 });
  await t.runSteps(page, run, ['e']);
}

// The on-screen keys type into the editor as the keyboard does, and leave the
// keyboard typing into it after them.
async function checkOnscreenKeys(t) {
  const page = await t.newPage({ viewport: { width: 420, height: 860, deviceScaleFactor: 1 } });
  const run = await t.beginRun(page, 'on-screen keys', t.sample, rosterName, () => page.click('#sample'));
  t.check('the on-screen keys are shown on a narrow screen', await page.$eval('#onscreen-keys', (row) => !row.hidden
    && row.getBoundingClientRect().height > 0 && row.querySelectorAll('button').length === 18));
  const tap = async (key) => page.click(`#onscreen-keys button[data-key="${key}"]`);
  // Each step: keys tapped, then keys typed, with the replay's script for both.
  const steps = [
    { tapped: ['n'], typed: '', script: 'n' },
    { tapped: [], typed: 'n', script: 'n' },
    { tapped: ['e'], typed: '', script: 'e' },
    { tapped: ['4', '7', 'Backspace', '2', 'ArrowLeft', '1', 'ArrowRight', '0'], typed: '', script: '47<BS>2<Left>1<Right>0' },
    { tapped: ['Escape', '9', 'Enter'], typed: '', script: '<Esc>9<CR>' },
    { tapped: [], typed: '3<CR>', script: '3<CR>' },
  ];
  for (const { tapped, typed, script } of steps) {
    for (const key of tapped) await tap(key);
    if (typed) await t.typeKeys(page, typed);
    run.script += script;
    await t.settle(page);
    const expected = t.replay(run.roster, run.name, run.script);
    await t.comparePage(page, expected, `on-screen keys after "${run.script}"`);
  }
  t.check('the page kept the focus through the taps', await page.evaluate(() => document.activeElement?.id) === 'page');
  // The other nine fields as they are, then yes to the money and to the save.
  for (const key of [...Array(9).fill('Enter'), 'y', 'y']) await tap(key);
  run.script += `${'<CR>'.repeat(9)}yy`;
  await t.settle(page);
  const expected = t.replay(run.roster, run.name, run.script);
  await t.comparePage(page, expected, 'on-screen keys: Y saves');
  const saved = await t.download(page, rosterName);
  t.check('the roster saved through the on-screen keys is the replay\'s',
    saved !== null && Buffer.compare(saved, expected.roster) === 0);
}

export default async function rosterChecks(t) {
  const parts = [checkTable, checkChoosing, checkExport, checkRefusedImport, checkGoodImport];
  for (const part of parts) {
    const page = await t.newPage();
    await part(t, page);
    t.check(`${part.name}: no page errors`, t.problems(page).length === 0, t.problems(page).join('; '));
    // With the earlier parts' pages still open, Firefox's file chooser never reached the test.
    await page.close();
  }
  await checkOnscreenKeys(t);
}
