/*
 * Works out where a 4:3 picture sits among the terminal's cells and turns its pixels into the
 * escape sequences that draw it. The caller places the picture first: the sixel encoder scales to
 * the pixel size found there, while the kitty encoder sends the pixels unscaled and leaves the
 * scaling to the terminal, given the cell counts. Both return a string and write nothing
 * themselves, so the cursor must already be at the picture's top left cell when the string is
 * sent. No state is kept between calls.
 */
#include "backend/terminal/picture_protocols.h"

#include "display/render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace console::detail {
namespace {

constexpr std::size_t kSixelRegisters = 256;
// The kitty protocol's largest piece of base64 in one escape sequence.
constexpr std::size_t kKittyChunk = 4096;

// Each three bytes become four digits; a short last group is filled with zero bits and marked with
// '='. Four bytes give eight characters, the last two of them "==".
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t a = bytes[i];
        const std::uint32_t b = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const std::uint32_t c = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const std::uint32_t triple = a << 16 | b << 8 | c;
        out.push_back(kDigits[triple >> 18 & 63]);
        out.push_back(kDigits[triple >> 12 & 63]);
        out.push_back(i + 1 < bytes.size() ? kDigits[triple >> 6 & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? kDigits[triple & 63] : '=');
    }
    return out;
}

// One sixel character of `count` columns, run-length coded.
void append_run(std::string& out, char sixel, int count) {
    // The coded form takes at least three characters, so it is shorter only from four columns on:
    // "!4~" against "~~~~".
    if (count >= 4) {
        out += '!' + std::to_string(count) + sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

// Sixel colour registers take levels from 0 to 100, not 0 to 255: 128 becomes 50.
int percent(std::uint32_t level) { return static_cast<int>(std::lround(level * 100.0 / 255.0)); }

}  // namespace

// The cell sizes must be above zero, as they are divisors here. With 80x25 cells of 8x16 pixels
// the area is 640x400; full width would need 480 rows of pixels, so the height becomes 400 and the
// width 533.
PicturePlace place_picture(int columns, int rows, int cell_width_px, int cell_height_px) {
    const int area_width = columns * cell_width_px;
    const int area_height = rows * cell_height_px;
    int width = area_width;
    int height = width * 3 / 4;
    if (height > area_height) {
        height = area_height;
        width = height * 4 / 3;
    }
    PicturePlace place;
    place.width_px = width;
    place.height_px = height;
    // Rounded up, so a partly covered cell counts as taken: 533 pixels over 8-pixel cells are 67
    // columns, which leaves 6 free at the left.
    place.columns = (width + cell_width_px - 1) / cell_width_px;
    place.rows = (height + cell_height_px - 1) / cell_height_px;
    place.top = (rows - place.rows) / 2;
    place.left = (columns - place.columns) / 2;
    return place;
}

std::optional<std::string> sixel_image(const Picture& picture, int width, int height) {
    if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0) return std::nullopt;
    // The scaled picture as register numbers.
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        // Multiplied before dividing, to keep the fraction: from 200 rows to 400, row 399 reads
        // source row 199.
        const int source_row = y * picture.height / height;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = picture.pixels[static_cast<std::size_t>(
                source_row * picture.width + x * picture.width / width)];
            auto it = std::find(palette.begin(), palette.end(), rgb);
            if (it == palette.end()) {
                // Only a 257th colour gives up, so every index stored below fits in a byte.
                if (palette.size() == kSixelRegisters) return std::nullopt;
                it = palette.insert(palette.end(), rgb);
            }
            image[static_cast<std::size_t>(y * width + x)] =
                static_cast<std::uint8_t>(it - palette.begin());
        }
    }
    // Every pixel is drawn: the background needs no colour of its own.
    std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ';' + std::to_string(height);
    for (std::size_t i = 0; i < palette.size(); ++i)
        out += '#' + std::to_string(i) + ";2;" + std::to_string(percent(palette[i] >> 16 & 0xFF)) +
               ';' + std::to_string(percent(palette[i] >> 8 & 0xFF)) + ';' +
               std::to_string(percent(palette[i] & 0xFF));
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(width));
    // A sixel character covers six rows, so the image goes out in bands of six; a height of 400
    // ends with a band of four.
    for (int band = 0; band < height; band += 6) {
        const int band_rows = std::min(6, height - band);
        std::vector<bool> used(palette.size(), false);
        for (int y = band; y < band + band_rows; ++y)
            for (int x = 0; x < width; ++x)
                used[image[static_cast<std::size_t>(y * width + x)]] = true;
        bool first = true;
        for (std::size_t colour = 0; colour < palette.size(); ++colour) {
            if (!used[colour]) continue;
            // '$' goes back to the band's left edge, so that the next colour is laid over the same
            // six rows.
            if (!first) out += '$';
            first = false;
            out += '#' + std::to_string(colour);
            for (int x = 0; x < width; ++x) {
                std::uint8_t b = 0;
                // The band's top row is the lowest bit; rows missing from a short last band stay
                // zero.
                for (int r = 0; r < band_rows; ++r)
                    if (image[static_cast<std::size_t>((band + r) * width + x)] == colour)
                        b |= static_cast<std::uint8_t>(1 << r);
                bits[static_cast<std::size_t>(x)] = b;
            }
            for (int x = 0; x < width;) {
                int run = 1;
                while (x + run < width &&
                       bits[static_cast<std::size_t>(x + run)] == bits[static_cast<std::size_t>(x)])
                    ++run;
                // The six bits, 0 to 63, are offset into the printable characters '?' to '~'.
                append_run(out, static_cast<char>('?' + bits[static_cast<std::size_t>(x)]), run);
                x += run;
            }
        }
        out += '-';
    }
    out += "\x1b\\";
    return out;
}

std::string kitty_image(const Picture& picture, int id, int columns, int rows) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(picture.pixels.size() * 3);
    for (const std::uint32_t pixel : picture.pixels) {
        rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
        rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
        rgb.push_back(static_cast<std::uint8_t>(pixel));
    }
    const std::string data = base64(rgb);
    std::string out;
    // An empty picture still sends one sequence. The chunk size is a multiple of four, so no
    // base64 group is split between pieces.
    for (std::size_t at = 0; at < data.size() || at == 0; at += kKittyChunk) {
        const bool last = at + kKittyChunk >= data.size();
        out += "\x1b_G";
        // Only the first piece describes the image; later ones carry just the continuation flag.
        // q=2 keeps the terminal from replying, and C=1 leaves the cursor in place.
        if (at == 0)
            out += "a=T,f=24,q=2,C=1,i=" + std::to_string(id) +
                   ",s=" + std::to_string(picture.width) + ",v=" + std::to_string(picture.height) +
                   ",c=" + std::to_string(columns) + ",r=" + std::to_string(rows) + ',';
        out += last ? "m=0;" : "m=1;";
        out += data.substr(at, kKittyChunk);
        out += "\x1b\\";
    }
    return out;
}

}  // namespace console::detail
