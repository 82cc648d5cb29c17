// The whole roster beside the editor, and the on-screen keys.
//
// 1. The roster tool in the module: each call copies the roster open in the page
//    (and an import file) into a scratch folder of the module's file system, runs
//    one command of the tool's own code there, reads what it wrote, and removes it all.
// 2. The table: the tool's `list` rows, sorted by any column and filtered by name,
//    drawn only as far as the user asked, so that a roster of thousands stays quick.
//    Choosing a row starts the editor on that boxer.
// 3. Export as the tool writes it, offered as a download.
// 4. Import: the tool's dry run first, every line it says shown before anything is
//    written; only once the user agrees the import runs and its roster replaces the open one.
// 5. The on-screen keys, for screens without a keyboard.
//
// Every text that comes from a roster or a file is set with textContent.
import {
  currentRoster, grouped, pushKey, replaceRoster, startRun, whenReady,
} from './page.js';

const section = document.getElementById('roster');
const keyRow = document.getElementById('onscreen-keys');

// Rows drawn at first and at each "Show more": a few hundred table rows cost the
// browser next to nothing, thousands make every filter keystroke lag.
const rowsAtOnce = 200;
const largestImport = 64 * 1024 * 1024;

// --- 1. The roster tool in the module ---

let module = null;
let calls = 0;

// Runs `command` on a copy of `roster` ({ bytes }); `input` is an import file
// ({ name, bytes }). Gives the tool's exit status, its output file, its report's
// lines and the roster as the command left it.
function runTool(roster, command, { format = '', input = null } = {}) {
  const { FS } = module;
  calls += 1;
  const folder = `/roster-${calls}`;
  FS.mkdir(folder);
  // Relative paths, so that the tool's lines name the import file as the user knows it.
  const before = FS.cwd();
  FS.chdir(folder);
  try {
    FS.writeFile('BCDATA1.DAT', roster.bytes);
    const inputName = input ? scratchName(input.name, format) : '';
    if (input) FS.writeFile(inputName, input.bytes);
    const status = callTool(['.', command, format, inputName, 'tool-output', 'tool-report']);
    // A command that failed early may have written neither file.
    const read = (path) => (FS.analyzePath(path).exists ? FS.readFile(path) : new Uint8Array(0));
    return { status, output: read('tool-output'), lines: linesOf(read('tool-report')), roster: read('BCDATA1.DAT') };
  } finally {
    FS.chdir(before);
    for (const name of FS.readdir(folder)) {
      if (name !== '.' && name !== '..') FS.unlink(`${folder}/${name}`);
    }
    FS.rmdir(folder);
  }
}

// The tool's entry point called as it is, not through ccall: while an editor run is
// suspended in a wait, ccall would take this quick call for a part of that run and
// hand the run's ending to this caller instead of the run's own.
function callTool(texts) {
  const encoder = new TextEncoder();
  const pointers = texts.map((text) => {
    const bytes = encoder.encode(text);
    const at = module._malloc(bytes.length + 1);
    // Read after the allocation, which may have grown the memory under a new view.
    module.HEAPU8.set(bytes, at);
    module.HEAPU8[at + bytes.length] = 0;
    return at;
  });
  try {
    return module._lf_web_roster(...pointers);
  } finally {
    for (const at of pointers) module._free(at);
  }
}

// The import file under its own name, unless that name could be taken for the
// roster, one of the tool's own files or a path.
function scratchName(name, format) {
  const plain = /^[^/\\]{1,100}$/.test(name) && !/^(bcdata1\.dat|tool-|\.)/i.test(name);
  return plain ? name : `import.${format}`;
}

function linesOf(bytes) {
  const text = new TextDecoder().decode(bytes);
  return text.split('\n').filter((line, index, all) => line !== '' || index < all.length - 1);
}

// --- The panel, made once ---

function element(tag, properties = {}, children = []) {
  const made = Object.assign(document.createElement(tag), properties);
  made.append(...children);
  return made;
}

function button(text, properties = {}) {
  return element('button', { type: 'button', textContent: text, ...properties });
}

// The tool's columns: its own names (underscores as spaces) in full, with the
// shorter headings its 80-column table uses.
const columns = [
  ['record', '#'], ['name', 'name'], ['height', 'ht'], ['weight', 'wt'], ['rank', 'rk'],
  ['total_fights', 'fts'], ['wins', 'won'], ['losses', 'lst'], ['kos', 'ko'], ['tkos', 'tko'],
  ['disqualified', 'dq'], ['speed', 'spd'], ['power', 'pow'], ['stamina', 'sta'],
  ['overall', 'ovr'], ['money', 'money'], ['complete', 'complete'],
].map(([key, short]) => ({ key, short, full: key.replace('_', ' ') }));

const ui = {
  heading: element('h2', { textContent: 'Every boxer' }),
  filter: element('input', { type: 'search', id: 'roster-filter', autocomplete: 'off', spellcheck: false }),
  count: element('span', { className: 'roster-count' }),
  exportCsv: button('Export CSV', { className: 'roster-export' }),
  exportJson: button('Export JSON', { className: 'roster-export' }),
  said: element('p', { className: 'roster-said' }),
  table: element('table', { className: 'roster-table' }),
  head: element('thead'),
  body: element('tbody'),
  more: element('p', { className: 'roster-more' }),
  showMore: button(`Show ${rowsAtOnce} more`),
  moreText: element('span'),
  importArea: element('div', { className: 'roster-import' }),
  importButton: button('Import CSV or JSON…'),
  importFile: element('input', { type: 'file', accept: '.csv,.json,text/csv,application/json', hidden: true }),
  importOutcome: element('p', { className: 'roster-import-outcome' }),
  importLines: element('ol', { className: 'roster-lines' }),
  confirm: button('Write these changes', { hidden: true, className: 'roster-confirm' }),
  cancel: button('Cancel', { hidden: true, className: 'roster-cancel' }),
};

function buildPanel() {
  ui.filter.setAttribute('aria-controls', 'roster-rows');
  ui.exportCsv.dataset.format = 'csv';
  ui.exportJson.dataset.format = 'json';
  ui.body.id = 'roster-rows';
  ui.count.setAttribute('aria-live', 'polite');
  ui.said.setAttribute('aria-live', 'polite');
  const headRow = element('tr');
  for (const column of columns) {
    const sorter = button(column.short, { title: column.full, className: 'roster-sort' });
    sorter.dataset.column = column.key;
    if (column.short !== column.full) sorter.setAttribute('aria-label', column.full);
    const cell = element('th', { scope: 'col' }, [sorter]);
    cell.dataset.column = column.key;
    headRow.append(cell);
  }
  ui.head.append(headRow);
  ui.heading.id = 'roster-heading';
  ui.table.setAttribute('aria-labelledby', 'roster-heading');
  ui.table.setAttribute('aria-describedby', 'roster-hint');
  ui.table.append(ui.head, ui.body);
  ui.more.append(ui.moreText, ' ', ui.showMore);
  ui.importLines.setAttribute('aria-label', 'What the import says');
  const report = element('div', { className: 'roster-import-report' },
    [ui.importOutcome, ui.importLines, element('div', { className: 'roster-actions' }, [ui.confirm, ui.cancel])]);
  report.setAttribute('aria-live', 'polite');
  ui.importArea.append(
    element('div', { className: 'roster-actions' },
      [ui.importButton, element('span', { textContent: 'or drop a CSV or JSON file here' }), ui.importFile]),
    report);
  section.append(
    ui.heading,
    element('div', { className: 'roster-tools' }, [
      element('label', { htmlFor: 'roster-filter', textContent: 'Filter by name' }), ui.filter, ui.count,
      ui.exportCsv, ui.exportJson]),
    ui.said,
    element('p', { id: 'roster-hint', className: 'roster-hint',
      textContent: 'Choose a boxer to edit it; a column\'s heading sorts by that column.' }),
    element('div', { className: 'roster-scroll' }, [ui.table]),
    ui.more,
    element('h3', { textContent: 'Import changes' }),
    ui.importArea);
}

function say(text) {
  ui.said.textContent = text;
}

// --- 2. The table ---

const table = {
  roster: null,   // the roster the rows are of
  rows: [],       // the tool's rows, each with its lower-case name for the filter
  sorted: [],     // rows in the order asked for
  shown: [],      // sorted rows that pass the filter
  drawn: 0,       // how many of them are in the table
  sortKey: 'record',
  descending: false,
};

// Made at the first sort by name: a collator takes the browser a while to make,
// which would hold up the page's start.
let collator = null;

function compareRows(key) {
  if (key === 'name') {
    collator ??= new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });
    return (a, b) => collator.compare(a.name, b.name) || a.record - b.record;
  }
  return (a, b) => Number(a[key]) - Number(b[key]) || a.record - b.record;
}

function sortRows() {
  const compare = compareRows(table.sortKey);
  table.sorted = table.rows.slice().sort(table.descending ? (a, b) => compare(b, a) : compare);
  for (const cell of ui.head.querySelectorAll('th')) {
    if (cell.dataset.column === table.sortKey) {
      cell.setAttribute('aria-sort', table.descending ? 'descending' : 'ascending');
    } else {
      cell.removeAttribute('aria-sort');
    }
  }
  filterRows();
}

function filterRows() {
  const wanted = ui.filter.value.trim().toLocaleLowerCase();
  table.shown = wanted ? table.sorted.filter((row) => row.lowerName.includes(wanted)) : table.sorted;
  const total = table.rows.length;
  const boxers = (count) => `${grouped(count)} ${count === 1 ? 'boxer' : 'boxers'}`;
  ui.count.textContent = wanted ? `${grouped(table.shown.length)} of ${boxers(total)}` : boxers(total);
  ui.body.replaceChildren();
  table.drawn = 0;
  drawMore();
}

function cellText(row, key) {
  if (key === 'complete') return row.complete ? 'yes' : 'no';
  return String(row[key]);
}

function drawMore() {
  const rows = document.createDocumentFragment();
  const until = Math.min(table.shown.length, table.drawn + rowsAtOnce);
  for (const row of table.shown.slice(table.drawn, until)) {
    const line = element('tr');
    line.dataset.record = String(row.record);
    for (const { key } of columns) {
      const cell = element(key === 'name' ? 'th' : 'td');
      if (key === 'name') {
        cell.scope = 'row';
        const choose = button(row.name, { className: 'roster-choose' });
        choose.setAttribute('aria-label', `Edit record ${row.record}, ${row.name}`);
        cell.append(choose);
      } else {
        cell.textContent = cellText(row, key);
      }
      line.append(cell);
    }
    rows.append(line);
  }
  ui.body.append(rows);
  table.drawn = until;
  const left = table.shown.length - table.drawn;
  ui.more.hidden = left === 0;
  ui.showMore.textContent = `Show ${grouped(Math.min(left, rowsAtOnce))} more`;
  ui.moreText.textContent = `Showing the first ${grouped(table.drawn)} of `
    + `${grouped(table.shown.length)}.`;
}

function sortBy(key) {
  table.descending = table.sortKey === key ? !table.descending : false;
  table.sortKey = key;
  sortRows();
}

// A click anywhere on a row chooses it; the name's button is its place for the keyboard.
function chooseRow(event) {
  const line = event.target.closest('tr[data-record]');
  if (!line) return;
  const record = Number(line.dataset.record);
  say('');
  // The page starts no run beside another; it says false at once when it refused.
  Promise.resolve(startRun({ startRecord: record })).then((started) => {
    if (started === false) say(`The editor is in the middle of an edit: finish it, then choose boxer ${record} again.`);
  }, (error) => say(error.message));
}

// Reads the open roster's rows through the tool. The sort and the filter stay as
// the user left them.
function listRoster(roster) {
  generation += 1;
  table.roster = roster;
  section.hidden = roster === null;
  cancelImport(roster === null ? '' : 'The roster changed since the check: nothing was written.');
  if (!roster || !module) return;
  const result = runTool(roster, 'list', { format: 'json' });
  if (result.status !== 0) {
    table.rows = [];
    say(result.lines.join(' ') || 'The roster could not be listed.');
  } else {
    table.rows = JSON.parse(new TextDecoder().decode(result.output));
    for (const row of table.rows) row.lowerName = row.name.toLocaleLowerCase();
    say('');
  }
  sortRows();
  section.dataset.boxers = String(table.rows.length);
}

// --- 3. Export ---

let exportUrl = '';

function stemOf(name) {
  return name.replace(/\.[^.]*$/, '') || 'BCDATA1';
}

function exportAs(format) {
  const roster = currentRoster();
  if (!roster) return;
  const result = runTool(roster, 'export', { format });
  if (result.status !== 0) {
    say(result.lines.join(' ') || 'The export failed.');
    return;
  }
  const name = `${stemOf(roster.name)}-export.${format}`;
  const type = format === 'json' ? 'application/json' : 'text/csv';
  // The last export's address is given back only now: revoked at once, the
  // download could still be reading it.
  if (exportUrl) URL.revokeObjectURL(exportUrl);
  exportUrl = URL.createObjectURL(new Blob([result.output], { type }));
  element('a', { href: exportUrl, download: name }).click();
  say(`Exported ${grouped(table.rows.length)} boxers as ${name}.`);
}

// --- 4. Import ---

// The file checked and waiting for the user's yes, and which roster it was checked
// against: every roster opened, saved or replaced counts one more.
let pending = null;
let generation = 0;

function showImport(state, outcome, lines, { confirm = false } = {}) {
  ui.importArea.dataset.state = state;
  ui.importOutcome.textContent = outcome;
  ui.importLines.replaceChildren(...lines.map((line) => element('li', { textContent: line })));
  ui.confirm.hidden = !confirm;
  ui.cancel.hidden = !confirm;
}

function cancelImport(why) {
  if (!pending) return;
  pending = null;
  showImport('cancelled', why, []);
}

// CSV or JSON by the name, as the tool tells them, or by the first character.
function formatOf(name, bytes) {
  const extension = /\.(csv|json)$/i.exec(name);
  if (extension) return extension[1].toLowerCase();
  const first = new TextDecoder().decode(bytes.subarray(0, 64)).replace(/^\uFEFF/, '').trimStart()[0];
  return first === '[' || first === '{' ? 'json' : 'csv';
}

async function checkImport(file) {
  const roster = currentRoster();
  if (!file || !roster) return;
  pending = null;
  if (file.size > largestImport) {
    showImport('refused', `${file.name} is ${grouped(file.size)} bytes: far too large for an export of a roster. Nothing was written.`, []);
    return;
  }
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    showImport('refused', `Could not read ${file.name}: ${error.message}. Nothing was written.`, []);
    return;
  }
  const input = { name: file.name, bytes, format: formatOf(file.name, bytes) };
  const result = runTool(roster, 'check-import', { format: input.format, input });
  if (result.status !== 0) {
    showImport('refused', `${file.name} was refused. Nothing was written.`, result.lines);
  } else if (result.lines.length <= 1) {
    // The tool's closing line alone: no field differs.
    showImport('nothing', `${file.name} changes nothing in ${roster.name}.`, result.lines);
  } else {
    pending = { input, roster, generation, lines: result.lines };
    showImport('checked', `${file.name} would make these changes to ${roster.name}. `
      + 'Nothing is written until you choose "Write these changes".', result.lines, { confirm: true });
    ui.confirm.focus();
  }
}

async function writeImport() {
  const chosen = pending;
  pending = null;
  if (!chosen || chosen.generation !== generation) {
    showImport('cancelled', 'The roster changed since the check: nothing was written.', []);
    return;
  }
  const { input, roster } = chosen;
  const result = runTool(roster, 'import', { format: input.format, input });
  if (result.status !== 0) {
    showImport('refused', `${input.name} was refused. Nothing was written.`, result.lines);
    return;
  }
  showImport('writing', `Writing the changes of ${input.name}…`, result.lines);
  try {
    const { message } = await replaceRoster(result.roster, { reason: `The import of ${input.name}` });
    showImport('written', message, result.lines);
  } catch (error) {
    // Not written (a run going on, the file changed, no permission): the same
    // changes may be written again once that is mended.
    pending = chosen;
    showImport('checked', `${error.message} Nothing was written.`, chosen.lines, { confirm: true });
  }
}

function listenToImport() {
  ui.importButton.addEventListener('click', () => ui.importFile.click());
  ui.importFile.addEventListener('change', () => {
    const file = ui.importFile.files[0];
    ui.importFile.value = '';
    checkImport(file);
  });
  ui.confirm.addEventListener('click', writeImport);
  ui.cancel.addEventListener('click', () => cancelImport('Cancelled: nothing was written.'));
  // A file dropped here is an import, not a roster for the page to open.
  ui.importArea.addEventListener('dragover', (event) => {
    event.preventDefault();
    event.stopPropagation();
    ui.importArea.classList.add('over');
  });
  ui.importArea.addEventListener('dragleave', () => ui.importArea.classList.remove('over'));
  ui.importArea.addEventListener('drop', (event) => {
    event.preventDefault();
    event.stopPropagation();
    ui.importArea.classList.remove('over');
    checkImport(event.dataTransfer.files[0]);
  });
}

// --- 5. The on-screen keys ---

const onscreenKeys = [
  ...'1234567890'.split('').map((digit) => [digit, digit, digit]),
  ['Backspace', '⌫', 'Backspace'], ['ArrowLeft', '←', 'Left arrow'], ['ArrowRight', '→', 'Right arrow'],
  ['Enter', 'Enter', 'Enter'], ['Escape', 'Esc', 'Escape'], ['n', 'N', 'N'], ['e', 'E', 'E'], ['y', 'Y', 'Y'],
];

function buildKeys() {
  keyRow.setAttribute('role', 'group');
  keyRow.setAttribute('aria-label', 'Keys for the editor');
  for (const [name, text, label] of onscreenKeys) {
    const key = button(text, { className: 'onscreen-key' });
    key.dataset.key = name;
    if (label !== text) key.setAttribute('aria-label', label);
    keyRow.append(key);
  }
  // A tap must leave the focus where it was (the editor's page), so that the
  // keyboard, when there is one, still types into the editor afterwards.
  const keepFocus = (event) => {
    if (event.target.closest('.onscreen-key')) event.preventDefault();
  };
  keyRow.addEventListener('pointerdown', keepFocus);
  keyRow.addEventListener('mousedown', keepFocus);
  keyRow.addEventListener('click', (event) => {
    const key = event.target.closest('.onscreen-key');
    if (key) pushKey(key.dataset.key, 0);
  });
}

// --- Start ---

function listen() {
  ui.head.addEventListener('click', (event) => {
    const sorter = event.target.closest('.roster-sort');
    if (sorter) sortBy(sorter.dataset.column);
  });
  ui.body.addEventListener('click', chooseRow);
  ui.filter.addEventListener('input', filterRows);
  ui.showMore.addEventListener('click', () => {
    const next = table.drawn;
    drawMore();
    // The first new row's button, so that the keyboard carries on where the list grew.
    ui.body.rows[next]?.querySelector('button')?.focus();
  });
  for (const exporter of [ui.exportCsv, ui.exportJson]) {
    exporter.addEventListener('click', () => exportAs(exporter.dataset.format));
  }
  listenToImport();
  document.addEventListener('lf-roster', (event) => {
    // A roster just opened has its run start at once: the editor's first screen is
    // shown before the table is listed and laid out.
    if (['starting', 'doubting'].includes(document.body.dataset.state)) {
      generation += 1;
      cancelImport('The roster changed since the check: nothing was written.');
      afterThisFrame(() => listRoster(currentRoster()));
    } else {
      listRoster(event.detail ?? currentRoster());
    }
  });
}

// Once the frame being drawn is shown; at once in a hidden page, which shows none.
function afterThisFrame(then) {
  if (document.hidden) setTimeout(then, 0);
  else requestAnimationFrame(() => setTimeout(then, 0));
}

buildPanel();
buildKeys();
listen();
whenReady().then((ready) => {
  module = ready;
  section.dataset.ready = 'true';
  const roster = currentRoster();
  if (roster) listRoster(roster);
});
