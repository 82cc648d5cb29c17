// The module's roster calls (lf_web_roster) against leatherfist-roster run natively
// on the same bytes: list and export byte for byte, the import's dry run and its
// write line for line, the written roster byte for byte, and a bad command refused.
// Both sides work in the roster's own folder, so that their lines name the same files.
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const rosterName = 'BCDATA1.DAT';

function nativeTool(t, roster, args, files = {}) {
  const folder = t.scratchFolder('lf-module-api-');
  writeFileSync(join(folder, rosterName), roster);
  for (const [name, text] of Object.entries(files)) writeFileSync(join(folder, name), text);
  const run = spawnSync(t.rosterTool, args, { cwd: folder });
  return { status: run.status, out: run.stdout.toString('utf8'), lines: run.stdout.toString('utf8') + run.stderr.toString('utf8'),
    roster: readFileSync(join(folder, rosterName)) };
}

// The module's call on `roster` in a folder of the in-memory file system, which is
// also its working folder; returns the status, the output and report files and the
// roster after.
async function moduleTool(page, roster, args, files = {}) {
  return page.evaluate(async (rosterData, call, extra) => {
    const { whenReady } = await import('/page.js');
    const module = await whenReady();
    const { FS } = module;
    const folder = `/api-${Math.random().toString(36).slice(2)}`;
    FS.mkdir(folder);
    FS.chdir(folder);
    const bytes = (data) => Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    FS.writeFile(`${folder}/BCDATA1.DAT`, bytes(rosterData));
    for (const [name, text] of Object.entries(extra)) FS.writeFile(`${folder}/${name}`, text);
    const status = module.ccall('lf_web_roster', 'number', ['string', 'string', 'string', 'string', 'string', 'string'],
      ['.', call.command, call.format, call.input ?? '', 'rows.out', 'report.txt']);
    const read = (name) => {
      try { return FS.readFile(`${folder}/${name}`, { encoding: 'utf8' }); } catch { return null; }
    };
    const after = FS.readFile(`${folder}/BCDATA1.DAT`);
    const names = FS.readdir(folder).filter((name) => name !== '.' && name !== '..').sort();
    FS.chdir('/');
    return { status, out: read('rows.out'), report: read('report.txt'), names,
      roster: btoa(String.fromCharCode(...after)) };
  }, Buffer.from(roster).toString('base64'), args, files);
}

// A made-up edit of the sample's export: one boxer's rank and money changed.
function editedExport(csv) {
  const lines = csv.split('\n');
  const header = lines[0].split(',');
  const cells = lines[2].split(',');
  cells[header.indexOf('rank')] = '7';
  cells[header.indexOf('money')] = '12345';
  lines[2] = cells.join(',');
  return lines.join('\n');
}

export default async function moduleApiChecks(t) {
  const page = await t.newPage();
  const sample = t.sample;

  for (const format of ['json', 'csv']) {
    const native = nativeTool(t, sample, ['list', '--format', format]);
    const shown = await moduleTool(page, sample, { command: 'list', format });
    t.check(`module list --format ${format} equals the tool's`, shown.status === 0 && shown.out === native.out,
      `status ${shown.status}, report ${shown.report}`);
  }

  const exported = nativeTool(t, sample, ['export', '--format', 'csv', '-o', '-']);
  const moduleExport = await moduleTool(page, sample, { command: 'export', format: 'csv' });
  t.check("module export --format csv equals the tool's, and leaves no file behind",
    moduleExport.status === 0 && moduleExport.out === exported.out
      && moduleExport.names.join(' ') === 'BCDATA1.DAT report.txt rows.out',
    `status ${moduleExport.status}, files ${moduleExport.names.join(" ")}, report ${moduleExport.report}`);

  const exportedJson = nativeTool(t, sample, ['export', '--format', 'json', '-o', '-']);
  const moduleJson = await moduleTool(page, sample, { command: 'export', format: 'json' });
  t.check("module export --format json equals the tool's", moduleJson.status === 0 && moduleJson.out === exportedJson.out,
    `status ${moduleJson.status}, report ${moduleJson.report}`);
  const rows = JSON.parse(exportedJson.out);
  rows[3].speed = 99;
  const jsonEdit = { 'edit.json': JSON.stringify(rows.slice(2, 5)) };

  const edit = { 'edit.csv': editedExport(exported.out) };
  const broken = { 'edit.csv': exported.out.replace(/\n([^,\n]*),/, '\nx,').replace(/,1,/, ',999,') };
  const cases = [
    { label: 'a dry run of a good import', command: 'check-import', files: edit, args: ['import', '--dry-run', 'edit.csv'] },
    { label: 'a dry run of a refused import', command: 'check-import', files: broken, args: ['import', '--dry-run', 'edit.csv'] },
    { label: 'an import', command: 'import', files: edit, args: ['import', '--no-backup', 'edit.csv'] },
    { label: 'a refused import', command: 'import', files: broken, args: ['import', '--no-backup', 'edit.csv'] },
    { label: 'an import of JSON rows', command: 'import', files: jsonEdit, args: ['import', '--no-backup', 'edit.json'] },
  ];
  for (const { label, command, files, args } of cases) {
    const native = nativeTool(t, sample, args, files);
    const input = Object.keys(files)[0];
    // The format goes by the file's extension, as the tool's does.
    const shown = await moduleTool(page, sample, { command, format: '', input }, files);
    const roster = Buffer.from(shown.roster, 'base64');
    t.check(`${label}: the module's status and lines are the tool's`,
      shown.status === native.status && shown.report === native.lines,
      `module ${shown.status}: ${shown.report}\ntool ${native.status}: ${native.lines}`);
    t.check(`${label}: the module's roster is the tool's, with no file left beside it`,
      Buffer.compare(roster, native.roster) === 0 && shown.names.join(' ') === `BCDATA1.DAT ${input} report.txt`,
      shown.names.join(' '));
  }
  const changed = await moduleTool(page, sample, { command: 'import', format: 'csv', input: 'edit.csv' }, edit);
  t.check('the import changed the roster', Buffer.compare(Buffer.from(changed.roster, 'base64'), sample) !== 0);

  const bad = await moduleTool(page, sample, { command: 'delete', format: 'csv' });
  t.check('an unknown command is refused with status 2', bad.status === 2
    && bad.report === "leatherfist-roster: unknown command 'delete'\n", bad.report);
  const badFormat = await moduleTool(page, sample, { command: 'list', format: 'table' });
  t.check('list refuses a table, which only a terminal shows', badFormat.status === 2, badFormat.report);

  // The module's own file store, as the page calls it: errors thrown as Emscripten's
  // FS throws them, names listed in the order they were made, text in and out.
  const store = await page.evaluate(async () => {
    const { whenReady } = await import('/page.js');
    const { FS } = await whenReady();
    const thrown = (work) => {
      try {
        work();
        return false;
      } catch {
        return true;
      }
    };
    FS.mkdir('/store-check');
    FS.writeFile('/store-check/b.txt', 'second é');
    FS.writeFile('/store-check/a.bin', new Uint8Array([0, 255, 10]));
    FS.writeFile('/store-check/b.txt', 'shorter');
    const before = FS.cwd();
    FS.chdir('/store-check');
    const relative = FS.readFile('b.txt', { encoding: 'utf8' });
    FS.chdir(before);
    const result = {
      names: FS.readdir('/store-check').join(' '),
      text: relative,
      bytes: Array.from(FS.readFile('/store-check/a.bin')).join(','),
      missingRead: thrown(() => FS.readFile('/store-check/none')),
      missingThere: FS.analyzePath('/store-check/none').exists,
      fullRmdir: thrown(() => FS.rmdir('/store-check')),
      folderUnlink: thrown(() => FS.unlink('/store-check')),
      twiceMkdir: thrown(() => FS.mkdir('/store-check')),
      cwd: FS.cwd() === before,
    };
    FS.unlink('/store-check/a.bin');
    FS.unlink('/store-check/b.txt');
    FS.rmdir('/store-check');
    result.gone = !FS.analyzePath('/store-check').exists;
    return result;
  });
  t.check('the file store lists names in the order they were made, and reads back what was written',
    store.names === '. .. b.txt a.bin' && store.text === 'shorter' && store.bytes === '0,255,10',
    JSON.stringify(store));
  t.check('the file store refuses what Emscripten\'s file system refuses, and removes an emptied folder',
    store.missingRead && !store.missingThere && store.fullRmdir && store.folderUnlink && store.twiceMkdir
      && store.cwd && store.gone, JSON.stringify(store));
  t.check('no page errors', t.problems(page).length === 0, t.problems(page).join('; '));
}
