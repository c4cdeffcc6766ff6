// Keys on a touch screen: the running program's keys as buttons beside the picture (in
// landscape) or under it (in portrait), made from the keys its entry in the programs' table
// names, plus a key that brings up the device's own keyboard for typed text. A key held
// down repeats as a PC key does. A touch screen is what the pointer media queries say; a key
// of a real keyboard puts the touch keys away until the screen is touched again.
import { $ } from './page.js';
import { Flag, Input, pushInput } from './input.js';

const kTouchScreen = matchMedia('(pointer: coarse) and (hover: none)');
// The PC keyboard's repeat: the first after half a second, then ten a second.
const kRepeatDelayMs = 500;
const kRepeatPeriodMs = 100;

// The keys the table's words name: the browser's code and key for each (web_keys.cpp reads
// them), and what the button shows where that is not its name.
const kNamedKeys = {
    Space: { code: 'Space', key: ' ' },
    Enter: { code: 'Enter', key: 'Enter' },
    Esc: { code: 'Escape', key: 'Escape' },
    Backspace: { code: 'Backspace', key: 'Backspace', label: '\u232b' },
    Up: { code: 'ArrowUp', key: 'ArrowUp', label: '\u2191' },
    Down: { code: 'ArrowDown', key: 'ArrowDown', label: '\u2193' },
    Left: { code: 'ArrowLeft', key: 'ArrowLeft', label: '\u2190' },
    Right: { code: 'ArrowRight', key: 'ArrowRight', label: '\u2192' },
    Home: { code: 'Home', key: 'Home', label: '\u2196' },
    End: { code: 'End', key: 'End', label: '\u2199' },
    PgUp: { code: 'PageUp', key: 'PageUp', label: '\u2197' },
    PgDn: { code: 'PageDown', key: 'PageDown', label: '\u2198' },
};
// Words of the table that stand for several keys: the cursor keys, and the digits of a
// number typed at a prompt, with its point and the key that takes a character back.
const kKeyWords = {
    'cursor keys': ['Up', 'Left', 'Right', 'Down'],
    digits: ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '.', 'Backspace'],
    minus: ['-'],
};
// The eight directions as a pad, where a term's keys include all four cursor keys.
const kDirectionPad = ['Home', 'Up', 'PgUp', 'Left', null, 'Right', 'End', 'Down', 'PgDn'];

// The key a name stands for, or null: a named key, a function key, one character.
function touchKey(name) {
    if (kNamedKeys[name]) return { name, ...kNamedKeys[name] };
    if (/^F([1-9]|1[0-2])$/.test(name)) return { name, code: name, key: name };
    if (/^[a-z]$/.test(name)) return { name, code: `Key${name.toUpperCase()}`, key: name };
    if (name.length === 1) return { name, code: '', key: name };
    return null;
}

// The names of the keys of one term of the table ("1 to 9, Enter", "F9, F10", "cursor
// keys"); what names no key ("any key", "a name", "Ctrl+Break": the bar's button) gives none.
function termKeys(term) {
    const names = [];
    for (const part of term.split(', ')) {
        const range = /^(\d) to (\d)$/.exec(part);
        if (range) {
            for (let digit = Number(range[1]); digit <= Number(range[2]); ++digit)
                names.push(String(digit));
        } else {
            names.push(...(kKeyWords[part] || [part]));
        }
    }
    return names.filter((name) => touchKey(name));
}

// The keys' groups of a program: one for each term of its keys ("term: what it does",
// joined by " · "), a key that several terms name shown once, the terms that move in the
// eight directions as one pad.
export function keyGroups(keysText) {
    const seen = new Set();
    const groups = [];
    for (const entry of keysText.split(' \u00b7 ')) {
        const term = entry.slice(0, entry.indexOf(': '));
        const names = termKeys(term).filter((name) => !seen.has(name));
        names.forEach((name) => seen.add(name));
        if (names.length > 0) groups.push(names);
    }
    if (groups.flat().filter((name) => kDirectionPad.includes(name)).length === 8) {
        const rest = groups
            .map((group) => group.filter((name) => !kDirectionPad.includes(name)))
            .filter((g) => g.length);
        return [kDirectionPad, ...rest];
    }
    return groups;
}

// A key pressed for the program: once, then repeated while held.
function press(key, repeat) {
    pushInput({ kind: Input.key, code: key.code, key: key.key, flags: repeat ? Flag.repeat : 0 });
}

function keyButton(name) {
    const key = touchKey(name);
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'touch-key';
    button.textContent = key.label || name;
    if (key.label) button.setAttribute('aria-label', name);
    let timer = 0;
    const release = () => {
        clearTimeout(timer);
        timer = 0;
        button.classList.remove('pressed');
    };
    button.addEventListener('pointerdown', (event) => {
        event.preventDefault();
        button.setPointerCapture(event.pointerId);
        button.classList.add('pressed');
        press(key, false);
        const again = () => {
            press(key, true);
            timer = setTimeout(again, kRepeatPeriodMs);
        };
        timer = setTimeout(again, kRepeatDelayMs);
    });
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture'])
        button.addEventListener(type, release);
    // A click that comes without a pointer (a screen reader, a switch) is one press.
    button.addEventListener('click', (event) => {
        if (event.detail === 0) press(key, false);
    });
    return button;
}

// The device's own keyboard, for typed text: what it types goes to the program as keys.
function typingKey() {
    const field = $('typing');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'touch-key typing';
    button.textContent = '\u2328';
    button.setAttribute('aria-label', 'Keyboard');
    button.addEventListener('click', () => field.focus());
    return button;
}

function listenToTyping() {
    const field = $('typing');
    field.addEventListener('beforeinput', (event) => {
        event.preventDefault();
        if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
            press(kNamedKeys.Enter, false);
        } else if (event.inputType === 'deleteContentBackward') {
            press(kNamedKeys.Backspace, false);
        } else if (event.data) {
            for (const character of event.data) press({ code: '', key: character }, false);
        }
    });
    field.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') {
            event.preventDefault();
            press(kNamedKeys.Enter, false);
        }
    });
}

// Shown while a program runs on a touch screen that has not had a real key since its last
// touch.
const shown = { program: false, touched: kTouchScreen.matches };

function showOrHide() {
    const on = shown.program && shown.touched;
    document.body.classList.toggle('touch-keys', on);
    $('touch-left').hidden = !on;
    $('touch-right').hidden = !on;
    window.dispatchEvent(new Event('resize'));
}

// The program's keys, from its keys' text in the table; none for an empty text (a utility,
// the end of a run).
export function showTouchKeys(keysText) {
    const left = $('touch-left');
    const right = $('touch-right');
    left.replaceChildren();
    right.replaceChildren();
    shown.program = keysText !== '';
    if (shown.program) {
        // Two sides: the first half of the groups on the left (the left player's keys), the
        // rest and the typing key on the right.
        const groups = keyGroups(keysText);
        const half = Math.ceil(groups.length / 2);
        groups.forEach((group, index) => {
            const box = document.createElement('div');
            box.className = group === kDirectionPad ? 'touch-group pad' : 'touch-group';
            for (const name of group)
                box.append(name ? keyButton(name) : document.createElement('span'));
            (index < half ? left : right).append(box);
        });
        const typing = document.createElement('div');
        typing.className = 'touch-group';
        typing.append(typingKey());
        right.append(typing);
    }
    showOrHide();
}

export function listenForTouch() {
    listenToTyping();
    document.addEventListener('pointerdown', (event) => {
        if (event.pointerType !== 'touch' || shown.touched) return;
        shown.touched = true;
        showOrHide();
    });
    document.addEventListener('keydown', (event) => {
        if (event.target === $('typing') || !shown.touched) return;
        shown.touched = false;
        showOrHide();
    });
    // In full screen the picture is largest on its side, with the keys beside it: where the
    // browser lets a page turn the screen, it does.
    document.addEventListener('fullscreenchange', () => {
        if (
            document.fullscreenElement &&
            shown.program &&
            shown.touched &&
            screen.orientation?.lock
        ) {
            screen.orientation.lock('landscape').catch(() => {});
        }
    });
    kTouchScreen.addEventListener('change', () => {
        shown.touched = kTouchScreen.matches;
        showOrHide();
    });
}
