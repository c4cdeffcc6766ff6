// The canvas a program runs in: its pictures drawn as the window scales them, PNGs encoded
// for the module, the screenshot and the full screen.
import { $, core, download } from './page.js';
import { Input, pushInput } from './input.js';

export const canvas = $('screen');
const context = canvas.getContext('2d');
const native = document.createElement('canvas');
const scaled = document.createElement('canvas');

// shown: the run has presented its first picture; rect: where the picture is on the
// canvas, [x, y, width, height].
const frame = { shown: false, rect: null };

// The canvas in device pixels; a change of size is the program's input.
export function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const box = canvas.getBoundingClientRect();
    const width = Math.max(1, Math.round(box.width * ratio));
    const height = Math.max(1, Math.round(box.height * ratio));
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        frame.rect = null;
        pushInput({ kind: Input.resized });
    }
}

export function outputSize() {
    return [canvas.width, canvas.height];
}

// A run starts before its first picture.
export function awaitFirstFrame() {
    frame.shown = false;
}

// The picture's 0xRRGGBB pixels as canvas pixels.
function imageData(pointer, width, height) {
    const pixels = core.module.HEAPU32.subarray(pointer >> 2, (pointer >> 2) + width * height);
    const image = new ImageData(width, height);
    const rgba = image.data;
    for (let i = 0, j = 0; i < pixels.length; ++i, j += 4) {
        const p = pixels[i];
        rgba[j] = (p >> 16) & 255;
        rgba[j + 1] = (p >> 8) & 255;
        rgba[j + 2] = p & 255;
        rgba[j + 3] = 255;
    }
    return image;
}

// Sharp scaling, as the window does it: whole factors without smoothing, then smoothly
// to the frame.
export function present(
    pointer,
    width,
    height,
    frameX,
    frameY,
    frameWidth,
    frameHeight,
    scaledWidth,
    scaledHeight,
) {
    if (!frame.shown) {
        frame.shown = true;
        performance.mark('dosten-first-frame');
    }
    resize(native, width, height);
    native.getContext('2d').putImageData(imageData(pointer, width, height), 0, 0);
    resize(scaled, scaledWidth, scaledHeight);
    const scaledContext = scaled.getContext('2d');
    scaledContext.imageSmoothingEnabled = false;
    scaledContext.drawImage(native, 0, 0, scaledWidth, scaledHeight);
    // The bars around the frame are painted when the frame moves; the picture covers the rest.
    const rect = [frameX, frameY, frameWidth, frameHeight];
    if (!frame.rect || rect.some((value, i) => value !== frame.rect[i])) {
        context.fillStyle = '#000';
        context.fillRect(0, 0, canvas.width, canvas.height);
    }
    // Bilinear, as the window's last step is.
    context.imageSmoothingEnabled = scaledWidth !== frameWidth || scaledHeight !== frameHeight;
    context.imageSmoothingQuality = 'low';
    context.drawImage(scaled, frameX, frameY, frameWidth, frameHeight);
    frame.rect = rect;
}

// A canvas keeps its pixels (and saves a new store) while its size stays.
function resize(element, width, height) {
    if (element.width !== width) element.width = width;
    if (element.height !== height) element.height = height;
}

export function encodePng(pointer, width, height, sizePointer) {
    const { module } = core;
    native.width = width;
    native.height = height;
    native.getContext('2d').putImageData(imageData(pointer, width, height), 0, 0);
    const bytes = atob(native.toDataURL('image/png').split(',')[1]);
    const out = module._malloc(bytes.length);
    if (!out) return 0;
    for (let i = 0; i < bytes.length; ++i) module.HEAPU8[out + i] = bytes.charCodeAt(i);
    module.HEAP32[sizePointer >> 2] = bytes.length;
    return out;
}

// The picture as shown, without the canvas's bars around its frame, as NAME.png.
export function screenshot(name) {
    if (!frame.rect) return;
    const [x, y, width, height] = frame.rect;
    const shot = document.createElement('canvas');
    shot.width = width;
    shot.height = height;
    shot.getContext('2d').drawImage(canvas, x, y, width, height, 0, 0, width, height);
    shot.toBlob((blob) => {
        if (blob) download(`${name}.png`, blob);
    }, 'image/png');
}

export function toggleFullscreen() {
    if (document.fullscreenElement) {
        document.exitFullscreen();
    } else {
        $('player')
            .requestFullscreen()
            .catch(() => {});
    }
    canvas.focus();
}

// The text screen as text, for screen readers: the whole of it described with the canvas,
// and the lines that changed read out as they change.
const screenText = { lines: [] };

export function showScreenText(text) {
    const lines = text === '' ? [] : text.replace(/\n$/, '').split('\n');
    $('screen-text').textContent = lines.join('\n');
    $('screen-changes').textContent = lines
        .filter((line, i) => line.trim() && line !== screenText.lines[i])
        .join('\n');
    screenText.lines = lines;
}
