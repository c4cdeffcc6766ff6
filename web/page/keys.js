// The window's keys as the module binds them (console/window_keys.h, handed over by
// dosten_window_keys): the menu lists them, and the bar's controls that do what a key does
// name it in their titles.
import { $ } from './page.js';

export function showWindowKeys(module) {
    const keys = JSON.parse(module.UTF8ToString(module._dosten_window_keys()));
    const list = $('window-keys');
    list.replaceChildren(
        ...keys.map(({ keys: names, meaning }) => {
            const item = document.createElement('li');
            const term = document.createElement('kbd');
            term.textContent = names;
            item.append(term, `: ${meaning}`);
            return item;
        }),
    );
    // A control's data-keys names the action whose keys its title adds.
    const keysOf = new Map(keys.map(({ action, keys: names }) => [action, names]));
    for (const control of document.querySelectorAll('[data-keys]'))
        control.title = `${control.title} (${keysOf.get(control.dataset.keys)})`;
}
