// The canvas a program runs in: its pictures drawn as the window scales them, PNGs encoded
// for the module, the screenshot and the full screen.
import { $, core, download } from './page.js';
import { Input, pushInput } from './input.js';

export const canvas = $('screen');
const context = canvas.getContext('2d');
const native = document.createElement('canvas');
// The room the picture is letterboxed in, in device pixels: the program's output.
const room = { element: canvas.parentElement, width: 1, height: 1, ratio: 1 };

// shown: the run has presented its first picture; rect: where the picture is in the room,
// [x, y, width, height]; pending: the picture waiting for the next animation frame,
// where it goes, and the animation frame asked for (0: none); image: the canvas pixels of the
// latest picture.
const frame = { shown: false, rect: null, pending: null, request: 0, image: null };

// The room in device pixels; a change of size is the program's input.
export function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const box = room.element.getBoundingClientRect();
    const width = Math.max(1, Math.round(box.width * ratio));
    const height = Math.max(1, Math.round(box.height * ratio));
    if (room.width !== width || room.height !== height || room.ratio !== ratio) {
        Object.assign(room, { width, height, ratio });
        frame.rect = null;
        pushInput({ kind: Input.resized });
    }
}

export function outputSize() {
    return [room.width, room.height];
}

// A run starts before its first picture; one the last run left waiting is not drawn.
export function awaitFirstFrame() {
    frame.shown = false;
    frame.pending = null;
    if (frame.request) cancelAnimationFrame(frame.request);
    frame.request = 0;
}

// The picture's 0xRRGGBB pixels as canvas pixels, into `image` where it has their size.
function imageData(pointer, width, height, image = null) {
    const pixels = core.module.HEAPU32.subarray(pointer >> 2, (pointer >> 2) + width * height);
    if (!image || image.width !== width || image.height !== height)
        image = new ImageData(width, height);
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

// The picture is drawn at the next animation frame: the browser shows no more than one a
// frame, so a picture that a newer one replaces before then is never drawn. Its pixels are
// copied now, since the module's memory is the program's again when this returns.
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
    frame.image = imageData(pointer, width, height, frame.image);
    frame.pending = {
        rect: [frameX, frameY, frameWidth, frameHeight],
        scaledWidth,
        scaledHeight,
    };
    if (!frame.request) frame.request = requestAnimationFrame(drawPending);
}

// Sharp scaling, as the window does it: whole factors without smoothing into the canvas,
// which the browser then scales smoothly (bilinear, as the window's last step is) to the
// frame it is placed at; the room's black shows around it.
function drawPending() {
    if (frame.request) cancelAnimationFrame(frame.request);
    frame.request = 0;
    const picture = frame.pending;
    if (!picture) return;
    frame.pending = null;
    if (!frame.shown) {
        frame.shown = true;
        performance.mark('dosten-first-frame');
    }
    const { image } = frame;
    const { rect, scaledWidth, scaledHeight } = picture;
    resize(native, image.width, image.height);
    native.getContext('2d').putImageData(image, 0, 0);
    resize(canvas, scaledWidth, scaledHeight);
    context.imageSmoothingEnabled = false;
    context.drawImage(native, 0, 0, scaledWidth, scaledHeight);
    if (!frame.rect || rect.some((value, i) => value !== frame.rect[i])) {
        const [x, y, width, height] = rect.map((value) => `${value / room.ratio}px`);
        Object.assign(canvas.style, { left: x, top: y, width, height });
    }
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

// The picture as shown, at its frame's size, as NAME.png.
export function screenshot(name) {
    drawPending();
    if (!frame.rect) return;
    const [, , width, height] = frame.rect;
    const shot = document.createElement('canvas');
    shot.width = width;
    shot.height = height;
    const shotContext = shot.getContext('2d');
    shotContext.imageSmoothingQuality = 'low';
    shotContext.drawImage(canvas, 0, 0, width, height);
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
