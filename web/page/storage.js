// Where the roster lives when the browser lets the page write files (the File
// System Access API): finding it in the game folder, remembering the folder or file
// for the next visit (its handle kept in IndexedDB), and writing a save back in
// place, only after the record on disk was found as it was read.

export const canWriteInPlace = typeof window.showDirectoryPicker === 'function';

const recordSize = 208;
// The cells a save changes, as runs of neighbours: 31 to 35, 138, 140, 142, 146 to
// 148, 150, 152 and 158.
const editableRuns = [[31, 36], [138, 139], [140, 141], [142, 143], [146, 149], [150, 151],
  [152, 153], [158, 159]];

// A problem the user must read; nothing was written when one is thrown by a save.
export class RosterProblem extends Error {}

// DOS names are plain ASCII, so only A to Z fold, as the desktop editor folds them.
export function isRosterName(name) {
  return name.replace(/[A-Z]/g, (c) => c.toLowerCase()) === 'bcdata1.dat';
}

// The roster in the folder as the desktop editor finds it: the exact name, else the
// one variant in other letter case; two variants are refused, naming them.
export async function findRoster(folder) {
  const variants = [];
  for await (const entry of folder.values()) {
    if (entry.kind !== 'file' || !isRosterName(entry.name)) continue;
    if (entry.name === 'BCDATA1.DAT') return entry;
    variants.push(entry);
  }
  if (variants.length === 1) return variants[0];
  if (variants.length === 0) {
    throw new RosterProblem(`There is no BCDATA1.DAT in ${folder.name}: open the folder the game is in.`);
  }
  const names = variants.map((entry) => `${folder.name}/${entry.name}`).sort();
  const listed = `${names.slice(0, -1).join(', ')} and ${names.at(-1)}`;
  throw new RosterProblem(`Cannot choose between ${listed}: rename the one to keep to BCDATA1.DAT.`);
}

export async function readHandle(file) {
  return new Uint8Array(await (await file.getFile()).arrayBuffer());
}

// Read and write access, asked for only when not already given; false when refused.
// Asking needs the user's click or key, which the caller's event provides.
export async function mayWrite(handle) {
  const mode = { mode: 'readwrite' };
  if (await handle.queryPermission(mode) === 'granted') return true;
  try {
    return await handle.requestPermission(mode) === 'granted';
  } catch {
    return false;
  }
}

function sameBytes(a, b) {
  return a.length === b.length && a.every((byte, i) => byte === b[i]);
}

// The one record a save changed: the first byte that differs, or the length when
// the save grew an incomplete last record. -1 when nothing changed.
function changedRecord(before, after) {
  const shorter = Math.min(before.length, after.length);
  for (let i = 0; i < shorter; i += 1) if (before[i] !== after[i]) return Math.floor(i / recordSize);
  return after.length === before.length ? -1 : Math.floor(shorter / recordSize);
}

// Writes the editable cells of the record the save changed from `after` (the
// roster as the editor saved it) into the file, once its bytes on disk are still
// those of `before` (the roster as read for the run). Gives the record number, or 0
// when the save changed nothing.
export async function saveInPlace(file, before, after) {
  const record = changedRecord(before, after);
  if (record < 0) return 0;
  const start = record * recordSize;
  // The writable works on a copy that replaces the file only at close, so the
  // check below and the writes see the same file and a failure leaves it as it was.
  const writable = await file.createWritable({ keepExistingData: true });
  try {
    const disk = await (await file.getFile()).slice(start, start + recordSize).arrayBuffer();
    if (!sameBytes(new Uint8Array(disk), before.subarray(start, start + recordSize))) {
      throw new RosterProblem(`${file.name} was changed by another program since this boxer was read:`
        + ' nothing was written.');
    }
    for (const [first, end] of editableRuns) {
      if (start + first >= after.length) break;
      await writable.write({ type: 'write', position: start + first,
        data: after.slice(start + first, Math.min(start + end, after.length)) });
    }
  } catch (error) {
    await writable.abort().catch(() => {});
    throw error;
  }
  await writable.close();
  return record + 1;
}

// Replaces the whole file with `bytes`, once it still holds `before`.
export async function replaceInPlace(file, before, bytes) {
  const writable = await file.createWritable({ keepExistingData: false });
  try {
    if (!sameBytes(await readHandle(file), before)) {
      throw new RosterProblem(`${file.name} was changed by another program since it was read:`
        + ' nothing was written.');
    }
    await writable.write(bytes);
  } catch (error) {
    await writable.abort().catch(() => {});
    throw error;
  }
  await writable.close();
}

// --- The folder or file of the last visit, in IndexedDB ---

const database = 'leatherfist-editor';
const store = 'handles';

function openDatabase() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(database, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(store);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

async function inStore(mode, use) {
  const db = await openDatabase();
  try {
    return await new Promise((resolve, reject) => {
      const request = use(db.transaction(store, mode).objectStore(store));
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  } finally {
    db.close();
  }
}

// `place` is { kind: 'folder'|'file', handle, fileName }.
export function remember(place) {
  return inStore('readwrite', (handles) => handles.put(place, 'last')).catch(() => {});
}

// A first visit has no database yet: looking for it is quicker than opening it,
// which would also make it.
async function noDatabase() {
  try {
    return !(await indexedDB.databases()).some((each) => each.name === database);
  } catch {
    return false;
  }
}

export async function recall() {
  if (!canWriteInPlace || await noDatabase()) return null;
  return await inStore('readonly', (handles) => handles.get('last')).catch(() => null) ?? null;
}
