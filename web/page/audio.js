// The programs' sound through Web Audio: the module makes the samples the page wants and
// hands them here, each batch queued after the last.
import { $, core } from './page.js';

// Seconds of samples kept queued ahead of the speaker: enough to cover the module's wakes
// (every 5 ms while sound plays) and a late timer.
const kAudioLead = 0.01;
const kAudioSleepAfterMs = 1000;

const sound = {
    context: null,
    gain: null,
    next: 0, // seconds on the speaker's clock where the next samples go
    aheadMost: 0, // seconds: the most queued ahead of the speaker in this run
    wallClock: 0, // seconds on the page's clock of the last samples made while silent
    silentSince: 0, // ms on the page's clock
    asleep: false, // suspended by the page after a silence (not by the browser)
    waking: false, // resumed by the page, not yet running
    inRun: false, // a program runs
};

export function openAudio() {
    const AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType) return 0;
    if (!sound.context) {
        try {
            sound.context = new AudioContextType({ latencyHint: 'interactive' });
        } catch {
            return 0;
        }
        sound.gain = sound.context.createGain();
        sound.gain.connect(sound.context.destination);
        applyVolume();
    }
    sound.next = 0;
    sound.wallClock = 0;
    sound.silentSince = 0;
    showAudioHint();
    return sound.context.sampleRate;
}

export function closeAudio() {
    sound.next = 0;
}

// Browsers start the sound only after a key or a click on the page.
export function startAudio() {
    const audio = sound.context;
    if (audio && audio.state !== 'running' && !sound.asleep) {
        audio.resume().then(showAudioHint, showAudioHint);
    }
}

function showAudioHint() {
    const audio = sound.context;
    $('audio-hint').hidden = !sound.inRun || !audio || audio.state === 'running' || sound.asleep;
}

export function audioRunStarts() {
    sound.inRun = true;
    showAudioHint();
    sound.aheadMost = 0;
}

// The run's sound, for the benchmarks: how far it was ahead of the speaker at most (the
// latency from a queued note to the ear, with the output's own).
export function audioRunEnds() {
    const audio = sound.context;
    const measured = {
        audioAheadMostMs: sound.aheadMost * 1000,
        outputLatencyMs: audio ? (audio.outputLatency || audio.baseLatency || 0) * 1000 : 0,
    };
    sound.inRun = false;
    showAudioHint();
    return measured;
}

// How many samples the module should make now: up to kAudioLead past the speaker's clock;
// before the sound may start, as many as the page's clock has moved on (they are dropped),
// so that the program's sound keeps its time all the same.
export function samplesWanted() {
    const audio = sound.context;
    if (!audio) return 0;
    if (audio.state !== 'running') {
        const now = performance.now() / 1000;
        const wanted = sound.wallClock ? Math.round((now - sound.wallClock) * audio.sampleRate) : 0;
        if (wanted > 0 || !sound.wallClock) sound.wallClock = now;
        return wanted;
    }
    sound.wallClock = 0;
    const start = Math.max(sound.next, audio.currentTime);
    return Math.max(0, Math.round((audio.currentTime + kAudioLead - start) * audio.sampleRate));
}

// A second of silence puts the audio to sleep, as a running context keeps a core busy
// rendering nothing; the next sound wakes it.
function sleepOrWake(silent) {
    const audio = sound.context;
    if (silent) {
        if (!sound.silentSince) sound.silentSince = performance.now();
        if (
            audio.state === 'running' &&
            performance.now() - sound.silentSince > kAudioSleepAfterMs
        ) {
            sound.asleep = true;
            audio.suspend();
        }
    } else {
        sound.silentSince = 0;
        if (sound.asleep) {
            sound.asleep = false;
            sound.waking = true;
            audio.resume().finally(() => {
                sound.waking = false;
            });
        }
    }
}

// The samples come after the last ones; silence only takes its time.
export function playSamples(pointer, count, silent) {
    const audio = sound.context;
    if (!audio) return;
    sleepOrWake(silent);
    if (audio.state !== 'running' && !sound.waking) return;
    const now = audio.currentTime;
    if (sound.next < now) sound.next = now;
    if (silent) {
        sound.next += count / audio.sampleRate;
        return;
    }
    sound.aheadMost = Math.max(sound.aheadMost, sound.next - now);
    const buffer = audio.createBuffer(1, count, audio.sampleRate);
    buffer.copyToChannel(core.module.HEAPF32.subarray(pointer >> 2, (pointer >> 2) + count), 0);
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(sound.gain);
    source.start(sound.next);
    sound.next += count / audio.sampleRate;
}

export function applyVolume() {
    if (sound.gain) sound.gain.gain.value = $('mute').checked ? 0 : Number($('volume').value) / 100;
}
