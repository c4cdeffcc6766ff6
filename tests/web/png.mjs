// Reads an 8-bit, non-interlaced PNG (grey, RGB, palette, grey+alpha or RGBA) into its RGB
// pixels, so that two encoders' files can be compared pixel by pixel.
import { inflateSync } from 'node:zlib';

const kChannels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };

function paeth(a, b, c) {
    const p = a + b - c;
    const pa = Math.abs(p - a),
        pb = Math.abs(p - b),
        pc = Math.abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// { width, height, rgb: Uint8Array of width * height * 3 }
export function readPng(bytes) {
    if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
    let width = 0,
        height = 0,
        depth = 0,
        type = 0,
        interlace = 0,
        palette = null;
    const data = [];
    for (let at = 8; at < bytes.length;) {
        const length = bytes.readUInt32BE(at);
        const kind = bytes.toString('latin1', at + 4, at + 8);
        const body = bytes.subarray(at + 8, at + 8 + length);
        if (kind === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            depth = body[8];
            type = body[9];
            interlace = body[12];
        } else if (kind === 'PLTE') {
            palette = body;
        } else if (kind === 'IDAT') {
            data.push(body);
        }
        at += 12 + length;
    }
    if (depth !== 8 || interlace !== 0 || !(type in kChannels))
        throw new Error('unsupported PNG form');
    const channels = kChannels[type];
    const stride = width * channels;
    const raw = inflateSync(Buffer.concat(data));
    const rows = new Uint8Array(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let x = 0; x < stride; ++x) {
            const a = x >= channels ? rows[y * stride + x - channels] : 0;
            const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
            const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
            const predicted = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
            rows[y * stride + x] = (line[x] + predicted) & 255;
        }
    }
    const rgb = new Uint8Array(width * height * 3);
    for (let i = 0; i < width * height; ++i) {
        const p = rows.subarray(i * channels, (i + 1) * channels);
        const colour =
            type === 3
                ? palette.subarray(p[0] * 3, p[0] * 3 + 3)
                : channels < 3
                  ? [p[0], p[0], p[0]]
                  : p;
        rgb.set([colour[0], colour[1], colour[2]], i * 3);
    }
    return { width, height, rgb };
}

// The first pixel where the two differ, as "x,y: rrggbb against rrggbb", or "" when equal.
export function firstDifference(a, b) {
    if (a.width !== b.width || a.height !== b.height)
        return `size ${a.width}x${a.height} against ${b.width}x${b.height}`;
    for (let i = 0; i < a.rgb.length; i += 3) {
        if (
            a.rgb[i] !== b.rgb[i] ||
            a.rgb[i + 1] !== b.rgb[i + 1] ||
            a.rgb[i + 2] !== b.rgb[i + 2]
        ) {
            const hex = (p, j) => Buffer.from(p.rgb.subarray(j, j + 3)).toString('hex');
            return `${(i / 3) % a.width},${Math.floor(i / 3 / a.width)}: ${hex(a, i)} against ${hex(b, i)}`;
        }
    }
    return '';
}
