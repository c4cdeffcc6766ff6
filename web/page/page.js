// What the page's parts share: its elements, the programs' module once it has loaded, the
// line that tells the user what happened, and downloads.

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
