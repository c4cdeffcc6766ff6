// The drives A:, B: and C:, kept in the browser's IndexedDB through emscripten's IDBFS, and
// the room the browser gives them.
//
// IndexedDB holds the drives as they were at the last sync (drives.stored: each path's
// modification time then, in ms); a sync stores every entry changed since, whole, and the
// browser takes it only if it fits in the room the origin has left. So the changes may
// take no more than that room: a write or a new entry past it fails as on a full disk,
// and the programs report it as they would there. While the browser keeps nothing (its
// storage denied or failed), the drives live in memory for the visit, without a limit.
//
// The limit and the store on leaving work inside emscripten's file system (MEMFS's
// operation tables and nodes, IDBFS's open database and entries), which are no public
// interface: they are used only with the emscripten release they were written against.
import { core, message } from './page.js';

export const kStorage = '/dosten';
export const kDriveLetters = ['A', 'B', 'C'];
const kWrittenForEmscripten = '3.1.6';
const kEntryBytes = 256; // an entry's key, record and index beside its contents (Chromium
// counts up to about 190 bytes for the drives' paths)
const kNoSpaceErrno = 51; // ENOSPC in the module's C library (its WASI error numbers)

// problem: why the browser keeps nothing ('' while it keeps the drives); stored: Map path ->
// ms, or null while the browser keeps nothing; room: bytes the origin may still store, as
// the browser says.
const drives = { problem: '', stored: null, room: Infinity };

// The folder of a drive, by its letter.
export function driveFolder(letter) {
    return `${kStorage}/${letter.toLowerCase()}`;
}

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

// What a sync would store now, in bytes, counting the nodes `touched` as changed.
function changedBytes(touched) {
    let bytes = 0;
    for (const [path, node] of driveEntries()) {
        if (touched.includes(node) || drives.stored.get(path) !== node.timestamp) {
            bytes += kEntryBytes + (node.usedBytes || 0);
        }
    }
    return bytes;
}

function keptInRoom(node) {
    return drives.stored !== null && drives.room !== Infinity && node.mount.mountpoint === kStorage;
}

// The drives' writes and new entries are held to the room: a write gets what fits, as on
// a disk that fills up, and one that gets nothing fails.
function limitDrivesToRoom() {
    const { FS, MEMFS } = core.module;
    const fileStream = MEMFS.ops_table.file.stream;
    const write = fileStream.write;
    fileStream.write = (stream, buffer, offset, length, position, canOwn) => {
        const node = stream.node;
        if (length > 0 && keptInRoom(node)) {
            const end = node.usedBytes + drives.room - changedBytes([node]);
            if (position >= end) throw new FS.ErrnoError(kNoSpaceErrno);
            length = Math.min(length, end - position);
        }
        return write(stream, buffer, offset, length, position, canOwn);
    };
    const folderNode = MEMFS.ops_table.dir.node;
    const mknod = folderNode.mknod;
    folderNode.mknod = (parent, name, mode, dev) => {
        if (keptInRoom(parent) && changedBytes([parent]) + kEntryBytes > drives.room) {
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
    } catch (error) {
        return -1;
    }
    return keptInRoom(node) ? Math.max(0, drives.room - changedBytes([])) : -1;
}

// The room the browser says the origin has left; no limit where it does not say.
export async function measureRoom() {
    try {
        const { quota, usage } = await navigator.storage.estimate();
        drives.room =
            Number.isFinite(quota) && Number.isFinite(usage) ? Math.max(0, quota - usage) : Infinity;
    } catch (error) {
        drives.room = Infinity;
    }
}

function rememberStored() {
    drives.stored = new Map();
    for (const [path, node] of driveEntries()) drives.stored.set(path, node.timestamp);
}

// The drives to IndexedDB, or (`load`) from it.
export function syncStorage(load) {
    return new Promise((resolve) => {
        if (drives.problem || (!drives.stored && !load)) {
            resolve();
            return;
        }
        core.module.FS.syncfs(load, (error) => {
            if (error) {
                drives.stored = null;
                showStorageProblem(`the browser does not keep the files (${error})`);
            } else {
                rememberStored();
            }
            resolve();
        });
    });
}

// The page is going away: a full sync would not get past opening its cursor, so the
// changes since the last sync (files and folders written, made, renamed or deleted) go
// straight into the store of the database already open, committed at once.
export function storeChangesNow() {
    const { IDBFS } = core.module;
    const db = IDBFS.dbs && IDBFS.dbs[kStorage];
    if (!db || drives.problem || !drives.stored) return;
    const transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
    const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
    const entries = driveEntries();
    for (const [path, node] of entries) {
        if (drives.stored.get(path) === node.timestamp) continue;
        IDBFS.loadLocalEntry(path, (error, entry) => {
            if (!error) IDBFS.storeRemoteEntry(store, path, entry, () => {});
        });
    }
    for (const path of drives.stored.keys()) if (!entries.has(path)) store.delete(path);
    if (transaction.commit) transaction.commit();
    rememberStored();
}

function showStorageProblem(text) {
    drives.problem = text;
    message(storageNote());
}

// What the page says while the browser keeps nothing of the drives.
export function storageNote() {
    return drives.problem ? `Storage: ${drives.problem}.` : '';
}

// Why the drives cannot be kept in this browser, or '' when they can.
function whyNotKept() {
    const built = core.module.emscriptenVersion;
    if (built !== kWrittenForEmscripten) {
        return `the page's storage was written for emscripten ${kWrittenForEmscripten}, not the ${built} it was built with; files last until it is closed`;
    }
    const denied = 'the browser denies its storage to this page; files last until it is closed';
    if (!window.indexedDB) return denied;
    try {
        core.module.FS.mount(core.module.IDBFS, {}, kStorage);
    } catch (error) {
        return denied;
    }
    return '';
}

// The drives, loaded from the browser's storage where it keeps them, each made if missing;
// the current folder is C:'s.
export async function openStorage() {
    const { FS } = core.module;
    FS.mkdir(kStorage);
    const problem = whyNotKept();
    if (problem) showStorageProblem(problem);
    await syncStorage(true);
    const missing = kDriveLetters.map(driveFolder).filter((path) => !FS.analyzePath(path).exists);
    for (const path of missing) FS.mkdir(path);
    if (missing.length > 0) await syncStorage(false);
    if (!problem) limitDrivesToRoom();
    FS.chdir(driveFolder('C'));
}
