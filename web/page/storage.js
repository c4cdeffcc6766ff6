// The drives A:, B: and C:, kept in the browser's IndexedDB file by file, and the room the
// browser gives them.
//
// The database holds one record per file or folder, keyed by its path: its mode, its time
// and a file's contents (the records earlier pages stored are read as they are). The drives
// are loaded once, record by record: a damaged record is skipped and named, the rest load.
// After each run, and when the page goes away, only what changed is stored: each path this
// tab wrote, made, renamed or deleted, the file whole in one record; nothing another tab
// stored is touched. Tabs of the page tell each other which paths they stored, and each
// takes those from the database before its next run.
//
// The browser takes a store only if it fits in the room the origin has left, so the changes
// may take no more than that room: a write or a new entry past it fails as on a full disk,
// and the programs report it as they would there. While the browser keeps nothing (its
// storage refused or failed), the drives live in memory for the visit, without a limit.
//
// The limit and the record of what changed work inside emscripten's in-memory file system
// (its operation tables and nodes), which is no public interface: they are used only with
// the emscripten release they were written against.
import { $, core, message, removeTree } from './page.js';

const kStorage = '/dosten';
export const kDriveLetters = ['A', 'B', 'C'];
// Kept beside the drives: the programs' state, their saved moments (web/programs.cpp).
const kStateFolder = 'state';
const kWrittenForEmscripten = '3.1.6';
const kDatabase = '/dosten';
const kStore = 'FILE_DATA';
const kDatabaseVersion = 21; // the version earlier pages opened the database with
const kChannel = 'dosten-drives';
const kEntryBytes = 256; // an entry's key, record and index beside its contents (Chromium
// counts up to about 190 bytes for the drives' paths)
const kNoSpaceErrno = 51; // ENOSPC in the module's C library (its WASI error numbers)
const kLastsTheVisit = 'files last until it is closed';

// Where the drives are kept. db: the open database, or null while the browser keeps
// nothing; problem: why it keeps nothing; skipped: the stored records that could not be
// loaded, as "PATH (why)"; channel: to the page's other tabs.
const kept = { db: null, problem: '', skipped: [], channel: null };

// What the programs change. stored: path -> modification time (ms) of what the database
// holds, as this tab knows it; changed: nodes written or changed since the last store;
// room: bytes the origin may still store, as the browser says; pageWrites: the page itself
// writes the drives (loading them), not a program.
const edits = { stored: new Map(), changed: new Set(), room: Infinity, pageWrites: false };

// The other tabs' changes. inRun: a program runs here, so they wait; heard: the paths they
// stored since, or `everything` after a reset; queue: the storage's work, in order;
// onChange: called when they have been taken.
const tabs = {
    inRun: false,
    heard: new Set(),
    everything: false,
    queue: Promise.resolve(),
    onChange: () => {},
};

// The folder of a drive, by its letter.
export function driveFolder(letter) {
    return `${kStorage}/${letter.toLowerCase()}`;
}

// The path as the user knows it: C:\PICS\HOUSE.PCX for /dosten/c/PICS/HOUSE.PCX.
function shownName(path) {
    const [top, ...names] = path.slice(kStorage.length + 1).split('/');
    if (top === kStateFolder) return `the saved moments' ${names.join('/')}`;
    return `${top.toUpperCase()}:\\${names.join('\\')}`;
}

function onDrives(path) {
    return path.startsWith(`${kStorage}/`);
}

// Does the work after the storage's earlier work, one piece at a time.
function inTurn(work) {
    tabs.queue = tabs.queue.then(work, work);
    return tabs.queue;
}

// --- The drives in memory ------------------------------------------------------------

// Every file and folder of the drives: path -> the file system's node.
function driveEntries() {
    const { FS } = core.module;
    const entries = new Map();
    const visit = (folder, path) => {
        for (const [name, node] of Object.entries(folder.contents)) {
            entries.set(`${path}/${name}`, node);
            if (FS.isDir(node.mode)) visit(node, `${path}/${name}`);
        }
    };
    visit(FS.lookupPath(kStorage).node, kStorage);
    return entries;
}

function isChanged(path, node) {
    return edits.changed.has(node) || edits.stored.get(path) !== node.timestamp;
}

// What storing now would take, in bytes, counting the nodes `touched` as changed.
function changedBytes(touched) {
    let bytes = 0;
    for (const [path, node] of driveEntries()) {
        if (touched.includes(node) || isChanged(path, node))
            bytes += kEntryBytes + (node.usedBytes || 0);
    }
    return bytes;
}

function programWrites(node) {
    return !edits.pageWrites && onDrives(core.module.FS.getPath(node));
}

function keptInRoom(node) {
    return kept.db !== null && edits.room !== Infinity && programWrites(node);
}

// The drives' writes and new entries are held to the room: a write gets what fits, as on a
// disk that fills up, and one that gets nothing fails. Every write and change of a node
// (its mode, its time, its size) marks it changed.
function watchDrives() {
    const { FS, MEMFS } = core.module;
    const fileStream = MEMFS.ops_table.file.stream;
    const write = fileStream.write;
    fileStream.write = (stream, buffer, offset, length, position, canOwn) => {
        const node = stream.node;
        if (length > 0 && keptInRoom(node)) {
            const end = node.usedBytes + edits.room - changedBytes([node]);
            if (position >= end) throw new FS.ErrnoError(kNoSpaceErrno);
            length = Math.min(length, end - position);
        }
        if (programWrites(node)) edits.changed.add(node);
        return write(stream, buffer, offset, length, position, canOwn);
    };
    for (const kind of ['file', 'dir']) {
        const nodeOps = MEMFS.ops_table[kind].node;
        const setattr = nodeOps.setattr;
        nodeOps.setattr = (node, attr) => {
            if (programWrites(node)) edits.changed.add(node);
            return setattr(node, attr);
        };
    }
    const folderNode = MEMFS.ops_table.dir.node;
    const mknod = folderNode.mknod;
    folderNode.mknod = (parent, name, mode, dev) => {
        if (keptInRoom(parent) && changedBytes([parent]) + kEntryBytes > edits.room) {
            throw new FS.ErrnoError(kNoSpaceErrno);
        }
        return mknod(parent, name, mode, dev);
    };
}

// The free space of the file system at the path, as DIR shows it: what the drives have
// left; -1 where no limit is kept.
export function freeBytes(path) {
    let node;
    try {
        node = core.module.FS.lookupPath(path || '.').node;
    } catch {
        return -1;
    }
    return keptInRoom(node) ? Math.max(0, edits.room - changedBytes([])) : -1;
}

// The room the browser says the origin has left; no limit where it does not say.
async function measureRoom() {
    try {
        const { quota, usage } = await navigator.storage.estimate();
        edits.room =
            Number.isFinite(quota) && Number.isFinite(usage)
                ? Math.max(0, quota - usage)
                : Infinity;
    } catch {
        edits.room = Infinity;
    }
}

// --- Records -------------------------------------------------------------------------

// A stored path names a file or folder the page keeps: /dosten/LETTER or /dosten/state, then
// names.
function isKeptPath(key) {
    if (typeof key !== 'string') return false;
    const [root, name, top, ...names] = key.split('/');
    const tops = [...kDriveLetters.map((letter) => letter.toLowerCase()), kStateFolder];
    return (
        root === '' &&
        `/${name}` === kStorage &&
        tops.includes(top) &&
        names.every((part) => part !== '' && part !== '.' && part !== '..')
    );
}

// Why the record cannot be a file or folder of the drives, or '' when it can be.
function recordProblem(key, record) {
    const { FS } = core.module;
    if (!isKeptPath(key)) return 'not on a drive';
    if (!record || typeof record !== 'object') return 'not a file or folder';
    if (!Number.isInteger(record.mode)) return 'no mode';
    if (!(record.timestamp instanceof Date) || Number.isNaN(record.timestamp.getTime()))
        return 'no time';
    if (FS.isDir(record.mode)) return '';
    if (!FS.isFile(record.mode)) return 'not a file or folder';
    if (key.split('/').length === 3) return 'a file in place of a folder the page makes';
    if (!(record.contents instanceof Uint8Array)) return 'no contents';
    return '';
}

// The record's file or folder made in memory, in place of what was there.
function loadRecord(path, record) {
    const { FS } = core.module;
    const found = FS.analyzePath(path);
    const isFolder = FS.isDir(record.mode);
    if (found.exists && (!isFolder || !FS.isDir(found.object.mode))) removeTree(path);
    FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
    if (isFolder) {
        if (!FS.analyzePath(path).exists) FS.mkdir(path, record.mode);
        FS.chmod(path, record.mode);
    } else {
        FS.writeFile(path, record.contents);
        FS.chmod(path, record.mode);
    }
    FS.utime(path, record.timestamp.getTime(), record.timestamp.getTime());
    edits.stored.set(path, FS.lookupPath(path).node.timestamp);
}

// What the database holds for the paths (all of them without `paths`): [[key, record]].
function readRecords(paths) {
    return new Promise((resolve, reject) => {
        const transaction = kept.db.transaction(kStore, 'readonly');
        const store = transaction.objectStore(kStore);
        const records = [];
        if (paths) {
            for (const path of paths) {
                const got = store.get(path);
                got.onsuccess = () => records.push([path, got.result]);
            }
        } else {
            const cursor = store.openCursor();
            cursor.onsuccess = () => {
                if (!cursor.result) return;
                records.push([cursor.result.key, cursor.result.value]);
                cursor.result.continue();
            };
        }
        transaction.oncomplete = () => resolve(records);
        transaction.onabort = () => reject(transaction.error);
    });
}

// Runs `work` as the page's own handling of the drives, not a program's: neither limited to
// the room nor marked changed, and past the files' permissions (a file no one may read or a
// folder no one may write to is still kept, loaded and removed).
function asThePage(work) {
    const { FS } = core.module;
    const ignored = FS.ignorePermissions;
    edits.pageWrites = true;
    FS.ignorePermissions = true;
    try {
        return work();
    } finally {
        edits.pageWrites = false;
        FS.ignorePermissions = ignored;
    }
}

// The records loaded into the drives in memory; one missing removes its path. Each record
// counts alone: one that cannot be loaded is skipped and named.
function loadRecords(records) {
    asThePage(() => {
        const sorted = [...records].sort(([a], [b]) => (String(a) < String(b) ? -1 : 1));
        for (const [key, record] of sorted) {
            if (record === undefined && isKeptPath(key)) {
                removeTree(key);
                edits.stored.delete(key);
                continue;
            }
            const problem = recordProblem(key, record);
            const name = isKeptPath(key) ? shownName(key) : JSON.stringify(String(key));
            try {
                if (!problem) loadRecord(key, record);
            } catch {
                kept.skipped.push(`${name} (it cannot be made where it is)`);
                continue;
            }
            if (problem) kept.skipped.push(`${name} (${problem})`);
        }
    });
}

// What changed since the last store: the records to put and the paths to delete.
function collectChanges() {
    const { FS } = core.module;
    const entries = driveEntries();
    const puts = [];
    for (const [path, node] of entries) {
        if (!isChanged(path, node)) continue;
        const record = { timestamp: new Date(node.timestamp), mode: node.mode };
        if (FS.isFile(node.mode)) record.contents = asThePage(() => FS.readFile(path));
        puts.push([path, record]);
    }
    const deletions = [...edits.stored.keys()].filter((path) => !entries.has(path));
    for (const [path] of puts) edits.stored.set(path, entries.get(path).timestamp);
    for (const path of deletions) edits.stored.delete(path);
    edits.changed.clear();
    return { puts, deletions };
}

// The changes into the database, in one transaction: resolves when it is done.
function storeChanges() {
    if (!kept.db) return Promise.resolve();
    const { puts, deletions } = collectChanges();
    if (puts.length === 0 && deletions.length === 0) return Promise.resolve();
    return new Promise((resolve) => {
        const transaction = kept.db.transaction(kStore, 'readwrite');
        const store = transaction.objectStore(kStore);
        for (const [path, record] of puts) store.put(record, path);
        for (const path of deletions) store.delete(path);
        // Another tab's reading of these paths, begun once it hears, waits for this.
        kept.channel.postMessage({ paths: [...puts.map(([path]) => path), ...deletions] });
        transaction.oncomplete = resolve;
        transaction.onabort = () => {
            stopKeeping(`the browser does not keep the files (${transaction.error})`);
            resolve();
        };
        if (transaction.commit) transaction.commit();
    });
}

// The page is going away: the changes are put into the database at once, without waiting.
export function storeChangesNow() {
    if (kept.db && !kept.problem) storeChanges();
}

// --- Other tabs ------------------------------------------------------------------------

function hear({ data }) {
    if (data.everything) tabs.everything = true;
    for (const path of data.paths || []) tabs.heard.add(path);
    if (!tabs.inRun) inTurn(takeHeard);
}

// What other tabs stored, taken from the database.
async function takeHeard() {
    if (!kept.db || tabs.inRun || (!tabs.everything && tabs.heard.size === 0)) return;
    const everything = tabs.everything;
    const paths = [...tabs.heard];
    tabs.everything = false;
    tabs.heard.clear();
    try {
        if (everything) {
            emptyDrives();
            loadRecords(await readRecords(null));
            makeDrives();
        } else {
            loadRecords(await readRecords(paths));
        }
    } catch (error) {
        stopKeeping(`the browser does not give back the files (${error})`);
    }
    showSkipped();
    tabs.onChange();
}

// The drives and the saved moments emptied, the drives' folders too; the current folder
// (C:'s) is left first, as a current folder cannot be removed.
function emptyDrives() {
    const { FS } = core.module;
    FS.chdir('/');
    asThePage(() => {
        for (const name of FS.readdir(kStorage))
            if (name !== '.' && name !== '..') removeTree(`${kStorage}/${name}`);
    });
    edits.stored.clear();
    edits.changed.clear();
    kept.skipped = [];
}

// Each drive's folder made where it is missing; C:'s is the current folder.
function makeDrives() {
    const { FS } = core.module;
    for (const letter of kDriveLetters) {
        if (!FS.analyzePath(driveFolder(letter)).exists) FS.mkdir(driveFolder(letter));
    }
    FS.chdir(driveFolder('C'));
}

// --- The page's side -----------------------------------------------------------------

// A run starts on the drives as the database holds them, with the room the browser gives.
export function runStarts() {
    return inTurn(async () => {
        await takeHeard();
        tabs.inRun = true;
        await measureRoom();
    });
}

// A run has ended: its changes stored, then what other tabs stored taken.
export function runEnds() {
    return inTurn(async () => {
        tabs.inRun = false;
        await storeChanges();
        await takeHeard();
    });
}

// Every file and folder of the drives and every saved moment deleted, here and in the
// browser's storage, and in the other tabs of the page.
export function resetStorage() {
    return inTurn(async () => {
        emptyDrives();
        makeDrives();
        if (!kept.db) return;
        await new Promise((resolve) => {
            const transaction = kept.db.transaction(kStore, 'readwrite');
            transaction.objectStore(kStore).clear();
            transaction.oncomplete = resolve;
            transaction.onabort = resolve;
        });
        await storeChanges();
        kept.channel.postMessage({ everything: true });
        showSkipped();
    });
}

function stopKeeping(problem) {
    kept.db = null;
    kept.problem = problem;
    message(storageNote());
    $('files-kept').textContent =
        'Files on the drives A:, B: and C: last until the page is closed: the browser keeps none of them.';
}

function showSkipped() {
    message(storageNote());
}

// What the page says of the drives while the browser keeps nothing of them, or of the
// stored records it could not load.
export function storageNote() {
    if (kept.problem) return `Storage: ${kept.problem}.`;
    if (kept.skipped.length > 0) {
        return `Storage: these stored files could not be read and were left out: ${kept.skipped.join(', ')}.`;
    }
    return '';
}

// Why the page cannot keep the drives with this module, or '' when it can.
function versionProblem() {
    const built = core.module.emscriptenVersion;
    if (built === kWrittenForEmscripten) return '';
    return `the page's storage was written for emscripten ${kWrittenForEmscripten}, not the ${built} it was built with; ${kLastsTheVisit}`;
}

// The page's database, made if missing; null with the reason where the browser refuses it.
function openDatabase() {
    return new Promise((resolve) => {
        const refused = (why) =>
            resolve({
                db: null,
                problem: `the browser keeps no files for this page (${why}); ${kLastsTheVisit}`,
            });
        let opening;
        try {
            opening = window.indexedDB.open(kDatabase, kDatabaseVersion);
        } catch (error) {
            refused(error.message || error);
            return;
        }
        opening.onupgradeneeded = () => {
            const db = opening.result;
            if (!db.objectStoreNames.contains(kStore)) {
                db.createObjectStore(kStore).createIndex('timestamp', 'timestamp', {
                    unique: false,
                });
            }
        };
        opening.onsuccess = () => resolve({ db: opening.result, problem: '' });
        opening.onerror = () => refused(opening.error ? opening.error.message : 'no reason given');
        opening.onblocked = () => refused('another tab holds an older page open');
    });
}

// The drives, loaded from the browser's storage where it keeps them, each made if missing,
// C: the current folder; `onChange` is called when other tabs' changes have been taken.
export async function openStorage(onChange) {
    const { FS } = core.module;
    tabs.onChange = onChange;
    FS.mkdir(kStorage);
    let problem = versionProblem();
    if (!problem && !window.indexedDB) {
        problem = `the browser denies its storage to this page; ${kLastsTheVisit}`;
    }
    if (!problem) {
        watchDrives();
        ({ db: kept.db, problem } = await openDatabase());
    }
    if (kept.db) {
        try {
            loadRecords(await readRecords(null));
        } catch (error) {
            kept.db = null;
            problem = `the browser does not give back the files (${error}); ${kLastsTheVisit}`;
        }
    }
    makeDrives();
    if (problem) {
        stopKeeping(problem);
    } else {
        kept.channel = new BroadcastChannel(kChannel);
        kept.channel.onmessage = hear;
        await storeChanges();
        showSkipped();
    }
}
