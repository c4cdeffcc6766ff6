// The page's start-up: the menu of the programs, the canvas a program runs in, and the
// browser's side of the module's backend (console/src/backend/web): input collected until
// the module takes it (input.js), pictures drawn (canvas.js), samples played through Web
// Audio (audio.js), the drives kept in IndexedDB (storage.js), the menu and a run (menu.js).
import { $, core } from './page.js';
import {
    Input,
    inputWaiting,
    listenForKeys,
    nextInput,
    pushInput,
    takeInputNumbers,
    wait,
} from './input.js';
import {
    canvas,
    encodePng,
    fitCanvas,
    outputSize,
    present,
    screenshot,
    showScreenText,
    toggleFullscreen,
} from './canvas.js';
import {
    applyVolume,
    closeAudio,
    openAudio,
    playSamples,
    samplesWanted,
    startAudio,
} from './audio.js';
import { freeBytes, storeChangesNow } from './storage.js';
import {
    addressMoved,
    backToMenu,
    openMenu,
    printError,
    printLine,
    runningProgram,
} from './menu.js';
import { listenForTouch } from './touch.js';
import { showWindowKeys } from './keys.js';

// The picture shown, as the running program's name (the page's own between runs).
function screenshotShown() {
    screenshot(runningProgram() || 'dosten');
}

// A note in the page's bar (a mute, a pause), passing: gone after a while.
function note(text, passing) {
    const line = $('note');
    line.textContent = text;
    clearTimeout(note.timer);
    if (passing) {
        note.timer = setTimeout(() => {
            line.textContent = '';
        }, 3000);
    }
}

function listenToControls() {
    listenForKeys(canvas, { onKey: startAudio });
    canvas.parentElement.addEventListener('pointerdown', () => {
        startAudio();
        canvas.focus();
    });
    $('break').onclick = () => {
        pushInput({ kind: Input.breakButton });
        canvas.focus();
    };
    $('pause').onclick = () => {
        pushInput({ kind: Input.pauseButton });
        canvas.focus();
    };
    $('fullscreen').onclick = toggleFullscreen;
    $('shot').onclick = () => {
        screenshotShown();
        canvas.focus();
    };
    $('mute').onchange = () => {
        applyVolume();
        startAudio();
        canvas.focus();
    };
    $('volume').oninput = () => {
        applyVolume();
        startAudio();
    };
    $('back').onclick = backToMenu;
    window.addEventListener('resize', fitCanvas);
    document.addEventListener('fullscreenchange', fitCanvas);
    window.addEventListener('popstate', addressMoved);
    // Closing or reloading the tab: the program's end handlers still run (painter writes
    // what it has not written yet), and the files go to storage.
    window.addEventListener('pagehide', () => {
        pushInput({ kind: Input.close });
        if (core.module) storeChangesNow();
    });
}

// What the module's backend calls (web_backend.cpp says when).
const moduleHooks = {
    print: printLine,
    printErr: printError,
    dostenWait: wait,
    dostenInputWaiting: inputWaiting,
    dostenNextInput: nextInput,
    dostenOutputSize: outputSize,
    dostenPresent: present,
    dostenScreenText: showScreenText,
    dostenEncodePng: encodePng,
    dostenAudioOpen: openAudio,
    dostenAudioWanted: samplesWanted,
    dostenAudioPlay: playSamples,
    dostenAudioClose: closeAudio,
    dostenNote: note,
    dostenToggleFullscreen: toggleFullscreen,
    dostenScreenshot: screenshotShown,
    dostenFreeBytes: freeBytes,
};

listenToControls();
// Back and Forward show what the address names, and the page puts in sight what it shows
// (a utility's line): the browser's own scrolling back to where the menu was would undo it.
history.scrollRestoration = 'manual';
listenForTouch();
// The page installs, and opens with no network once it has been seen (service-worker.js).
if ('serviceWorker' in navigator) navigator.serviceWorker.register('service-worker.js');
createDostenModule(moduleHooks).then((instance) => {
    core.module = instance;
    takeInputNumbers(instance);
    showWindowKeys(instance);
    openMenu();
});
