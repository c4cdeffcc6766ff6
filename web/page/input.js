// Input collected here, while a program runs, until the module takes it; and the module's
// sleep, which input ends early.
import { core } from './page.js';

// The kinds of input the module's backend takes and a key's flag bits, by name: the module
// numbers them (web_backend.cpp), and they are taken from it once it has loaded.
export const Input = {};
export const Flag = {};

export function takeInputNumbers(module) {
    const numbers = JSON.parse(module.UTF8ToString(module._dosten_input_numbers()));
    Object.assign(Input, numbers.kinds);
    Object.assign(Flag, numbers.flags);
}

// open: a program runs and takes input; wake: ends the module's sleep early.
const queue = { events: [], open: false, wake: null };

// A run starts with no input waiting.
export function openInput() {
    queue.open = true;
    queue.events.length = 0;
}

export function closeInput() {
    queue.open = false;
}

export function pushInput(event) {
    if (!queue.open) return;
    queue.events.push(event);
    if (queue.wake) queue.wake();
}

export function inputWaiting() {
    return queue.events.length > 0 ? 1 : 0;
}

export function nextInput(codePointer, codeBytes, keyPointer, keyBytes, flagsPointer) {
    const event = queue.events.shift();
    if (!event) return Input.none;
    const { module } = core;
    module.stringToUTF8(event.code || '', codePointer, codeBytes);
    module.stringToUTF8(event.key || '', keyPointer, keyBytes);
    module.HEAP32[flagsPointer >> 2] = event.flags || 0;
    return event.kind;
}

// The module sleeps here: until the time is up or input comes. A wait of no length only
// lets the browser run its own tasks (a message, which no timer clamps).
const yieldChannel = new MessageChannel();
let yieldDone = null;
yieldChannel.port1.onmessage = () => {
    const done = yieldDone;
    yieldDone = null;
    if (done) done();
};

export function wait(ms, wakeUp) {
    let timer = 0;
    const done = () => {
        if (queue.wake !== done) return;
        queue.wake = null;
        clearTimeout(timer);
        yieldDone = null;
        wakeUp();
    };
    queue.wake = done;
    if (queue.events.length > 0 || ms < 1) {
        yieldDone = done;
        yieldChannel.port2.postMessage(0);
    } else {
        // Never early: a timer cut to whole milliseconds would leave the rest to spin.
        timer = setTimeout(done, Math.ceil(ms));
    }
}

function keyFlags(event) {
    return (
        (event.shiftKey ? Flag.shift : 0) |
        (event.ctrlKey ? Flag.ctrl : 0) |
        (event.altKey ? Flag.alt : 0) |
        (event.getModifierState('NumLock') ? Flag.numLock : 0) |
        (event.repeat ? Flag.repeat : 0)
    );
}

// The element's keys go to the module, after `onKey` has seen each; it binds the window's
// keys (a screenshot key calls back for the picture as shown, as the page's button does).
export function listenForKeys(element, { onKey }) {
    element.addEventListener('keydown', (event) => {
        onKey();
        // F12 (the developer tools) and the keys held with the system key stay the browser's;
        // every other key is the module's.
        if (event.code === 'F12' || event.metaKey) return;
        event.preventDefault();
        pushInput({ kind: Input.key, code: event.code, key: event.key, flags: keyFlags(event) });
    });
}
