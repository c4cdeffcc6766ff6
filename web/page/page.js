// What the page's parts share: its elements, the programs' module once it has loaded, the
// line that tells the user what happened, downloads, and removing a folder whole.

export const $ = (id) => document.getElementById(id);

// The programs' module (dosten-core.js): set once, when it has loaded.
export const core = { module: null };

export function message(text) {
    const line = $('message');
    line.textContent = text;
    line.hidden = !text;
}

export function download(name, blob) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// Removes the file or folder at the path, with all it holds; nothing where there is none.
export function removeTree(path) {
    const { FS } = core.module;
    const found = FS.analyzePath(path);
    if (!found.exists) return;
    if (!FS.isDir(found.object.mode)) {
        FS.unlink(path);
        return;
    }
    for (const name of FS.readdir(path))
        if (name !== '.' && name !== '..') removeTree(`${path}/${name}`);
    FS.rmdir(path);
}
