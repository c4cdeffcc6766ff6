#include "session/key_overlay.h"

#include "text/font.h"

#include <console/cp866.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace console::detail {
namespace {

// The VGA's 80x30 text screen: room for 30 rows of the 8x16 glyphs in the 4:3 frame.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kColumns = kWidth / 8;
// The box leaves two columns of the program's picture at each side, and holds its rows
// between a blank column at each side inside its frame.
constexpr int kBoxLeft = 2;
constexpr int kBoxColumns = kColumns - 2 * kBoxLeft;
constexpr std::size_t kTextWidth = static_cast<std::size_t>(kBoxColumns - 4);
constexpr std::size_t kWidestKeysColumn = 24;
constexpr std::string_view kWindowHeading = "The window";
constexpr std::string_view kSavesHeading = "Saved moments (Ctrl+F3, then the slot)";
constexpr std::string_view kCloseNote = "Any key goes back to the program.";

// The PC's colours, as the text screen's attributes would give them.
constexpr int kBoxColour = 1;       // blue
constexpr int kFrameColour = 15;    // white
constexpr int kKeysColour = 14;     // yellow
constexpr int kMeaningColour = 15;  // white
constexpr int kHeadingColour = 11;  // light cyan
constexpr int kNoteColour = 7;      // grey

// Code page 866's double-line frame.
constexpr char kTopLeft = '\xC9';
constexpr char kTopRight = '\xBB';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBC';
constexpr char kHorizontal = '\xCD';
constexpr char kVertical = '\xBA';

// The text's words over rows of at most `width` characters; a longer word is cut.
std::vector<std::string> wrap(std::string_view text, std::size_t width) {
    std::vector<std::string> rows;
    std::string row;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(text.find(' ', start), text.size());
        std::string_view word = text.substr(start, end - start);
        at = end;
        while (!word.empty()) {
            const std::size_t room = row.empty() ? width : width - std::min(width, row.size() + 1);
            if (word.size() <= room) {
                if (!row.empty()) row += ' ';
                row += word;
                word = {};
            } else if (!row.empty()) {
                rows.push_back(std::move(row));
                row.clear();
            } else {
                row = word.substr(0, width);
                word.remove_prefix(width);
                rows.push_back(std::move(row));
                row.clear();
            }
        }
    }
    if (!row.empty() || rows.empty()) rows.push_back(std::move(row));
    return rows;
}

void add_keys(std::vector<OverlayRow>& rows, const std::vector<KeyLine>& lines,
              std::size_t keys_width, std::size_t width) {
    const std::size_t column = keys_width + 2;
    const std::string blank_keys(column, ' ');
    for (const KeyLine& line : lines) {
        std::string keys = line.keys;
        if (keys.size() > keys_width) {
            rows.push_back({OverlayRow::Style::key, keys.substr(0, width), ""});
            keys = blank_keys;
        }
        keys.resize(column, ' ');
        for (std::string& part : wrap(line.meaning, width - column)) {
            rows.push_back({OverlayRow::Style::key, keys, std::move(part)});
            keys = blank_keys;
        }
    }
}

bool fits(std::size_t rows, const Font& font) {
    return rows + 2 <= static_cast<std::size_t>(kHeight / font.height);
}

bool is_blank(const OverlayRow& row) {
    return row.style == OverlayRow::Style::note && row.text.empty();
}

// The largest glyphs that hold the rows and the frame, leaving out the blank rows where only
// that makes them fit.
const Font& fit_rows(std::vector<OverlayRow>& rows) {
    const std::size_t blanks =
        static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), is_blank));
    for (const Font* font : {&font_8x16(), &font_8x14()}) {
        if (fits(rows.size(), *font)) return *font;
        if (fits(rows.size() - blanks, *font)) {
            std::erase_if(rows, is_blank);
            return *font;
        }
    }
    if (!fits(rows.size(), font_8x8())) std::erase_if(rows, is_blank);
    return font_8x8();
}

class Canvas {
public:
    // The picture's characters are the ones put here.
    Canvas(Picture& picture, const Font& font, int first_y)
        : m_picture(picture), m_font(font), m_first_y(first_y) {
        TextFrame& characters = m_picture.characters.emplace();
        characters.columns = kWidth / 8;
        characters.rows = kHeight / font.height;
        characters.cell_width = 8;
        characters.cell_height = font.height;
        characters.top_px = first_y;
        characters.cells.resize(static_cast<std::size_t>(characters.columns * characters.rows),
                                TextCell{0, 0});
    }

    void put(int column, int row, char ch, int colour) {
        TextFrame& characters = *m_picture.characters;
        if (row >= 0 && row < characters.rows && column >= 0 && column < characters.columns)
            characters.cells[static_cast<std::size_t>(row * characters.columns + column)].ch =
                static_cast<std::uint8_t>(ch);
        const auto glyph = m_font.glyph(static_cast<std::uint8_t>(ch));
        const std::uint32_t ink = standard_colour(colour);
        const std::uint32_t paper = standard_colour(kBoxColour);
        for (int gy = 0; gy < m_font.height; ++gy) {
            const int y = m_first_y + row * m_font.height + gy;
            if (y < 0 || y >= kHeight) continue;
            std::uint32_t* out =
                m_picture.pixels.data() + static_cast<std::size_t>(y * kWidth + column * 8);
            const std::uint8_t bits = glyph[static_cast<std::size_t>(gy)];
            for (int gx = 0; gx < 8; ++gx) out[gx] = (bits & (0x80 >> gx)) ? ink : paper;
        }
    }

    void text(int column, int row, std::string_view text, int colour) {
        for (std::size_t i = 0; i < text.size(); ++i)
            put(column + static_cast<int>(i), row, text[i], colour);
    }

private:
    Picture& m_picture;
    const Font& m_font;
    int m_first_y;
};

// `under` enlarged to the overlay's size and darkened to a quarter.
Picture darkened(const Picture& under) {
    Picture out{kWidth, kHeight,
                std::vector<std::uint32_t>(static_cast<std::size_t>(kWidth * kHeight), 0)};
    if (under.width <= 0 || under.height <= 0) return out;
    for (int y = 0; y < kHeight; ++y) {
        const int source_y = y * under.height / kHeight;
        for (int x = 0; x < kWidth; ++x) {
            const int source_x = x * under.width / kWidth;
            const std::uint32_t pixel =
                under.pixels[static_cast<std::size_t>(source_y * under.width + source_x)];
            out.pixels[static_cast<std::size_t>(y * kWidth + x)] = (pixel >> 2) & 0x3F3F3Fu;
        }
    }
    return out;
}

}  // namespace

KeyGuide KeyGuide::of(const ProgramInfo& info) {
    KeyGuide guide{std::string(info.name), {}, {}, {}};
    auto copy = [](std::span<const KeyHelp> from, std::vector<KeyLine>& to) {
        for (const KeyHelp& help : from)
            to.push_back({utf8_to_cp866(help.keys), utf8_to_cp866(help.meaning)});
    };
    copy(info.keys, guide.program);
    copy(info.window_keys, guide.window);
    return guide;
}

std::vector<OverlayRow> key_overlay_rows(const KeyGuide& guide, std::size_t width) {
    // As wide as the widest keys that fit the widest column; longer ones get a row of their own.
    std::size_t keys_width = 0;
    for (const auto* lines : {&guide.program, &guide.window, &guide.saves}) {
        for (const KeyLine& line : *lines) {
            if (line.keys.size() <= kWidestKeysColumn)
                keys_width = std::max(keys_width, line.keys.size());
        }
    }
    const OverlayRow blank{OverlayRow::Style::note, "", ""};
    std::vector<OverlayRow> rows = {blank};
    if (!guide.program.empty()) {
        add_keys(rows, guide.program, keys_width, width);
        rows.push_back(blank);
    }
    if (!guide.window.empty()) {
        rows.push_back({OverlayRow::Style::heading, "", std::string(kWindowHeading)});
        add_keys(rows, guide.window, keys_width, width);
        rows.push_back(blank);
    }
    if (!guide.saves.empty()) {
        rows.push_back({OverlayRow::Style::heading, "", std::string(kSavesHeading)});
        add_keys(rows, guide.saves, keys_width, width);
        rows.push_back(blank);
    }
    rows.push_back({OverlayRow::Style::note, "", std::string(kCloseNote)});
    return rows;
}

Picture draw_key_overlay(const Picture& under, const KeyGuide& guide) {
    Picture out = darkened(under);
    std::vector<OverlayRow> rows = key_overlay_rows(guide, kTextWidth);
    const Font& font = fit_rows(rows);
    const int capacity = kHeight / font.height;
    const int box_rows = std::min(static_cast<int>(rows.size()) + 2, capacity);
    const int top = (capacity - box_rows) / 2;
    Canvas canvas(out, font, (kHeight - capacity * font.height) / 2);

    const int right = kBoxLeft + kBoxColumns - 1;
    const int bottom = top + box_rows - 1;
    for (int row = top; row <= bottom; ++row) {
        const bool edge = row == top || row == bottom;
        for (int column = kBoxLeft; column <= right; ++column) {
            char ch = edge ? kHorizontal : ' ';
            if (column == kBoxLeft || column == right) ch = kVertical;
            if (edge && column == kBoxLeft) ch = row == top ? kTopLeft : kBottomLeft;
            if (edge && column == right) ch = row == top ? kTopRight : kBottomRight;
            canvas.put(column, row, ch, kFrameColour);
        }
    }
    const std::string title = " " + guide.program_name + ": keys ";
    canvas.text(kBoxLeft + (kBoxColumns - static_cast<int>(title.size())) / 2, top, title,
                kKeysColour);

    const int text_left = kBoxLeft + 2;
    for (int i = 0; i + 2 < box_rows; ++i) {
        const OverlayRow& row = rows[static_cast<std::size_t>(i)];
        const int y = top + 1 + i;
        switch (row.style) {
        case OverlayRow::Style::heading: canvas.text(text_left, y, row.text, kHeadingColour); break;
        case OverlayRow::Style::key:
            canvas.text(text_left, y, row.keys, kKeysColour);
            canvas.text(text_left + static_cast<int>(row.keys.size()), y, row.text, kMeaningColour);
            break;
        case OverlayRow::Style::note:
            canvas.text(kBoxLeft + (kBoxColumns - static_cast<int>(row.text.size())) / 2, y,
                        row.text, kNoteColour);
            break;
        }
    }
    return out;
}

}  // namespace console::detail
