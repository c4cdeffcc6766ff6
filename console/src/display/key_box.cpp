/*
 * Lays out the key overlay in two stages. First the guide's three lists become styled rows, with
 * the meanings wrapped beside a keys column that all three share; then the rows are drawn into a
 * grid of character and attribute cells inside a double-line frame. Blank rows can be thinned out
 * in between, since the frame's height follows the number of rows passed. The width given to the
 * first stage has to suit the columns given to the second: text reaching the frame's edges is
 * dropped there, not wrapped again.
 */
#include "display/key_box.h"

#include <algorithm>
#include <cstdint>

namespace console::detail {
namespace {

constexpr std::size_t kWidestKeysColumn = 24;
constexpr std::string_view kWindowHeading = "The window";
constexpr std::string_view kSavesHeading = "Saved moments (Ctrl+F3, then the slot)";
constexpr std::string_view kCloseNote = "Any key goes back to the program.";

// PC attributes, as the text screen would show them: on blue, the frame and the meanings in
// white, the keys and the name in yellow, the headings in light cyan, the note in grey.
constexpr std::uint8_t kFrameAttribute = 0x1F;
constexpr std::uint8_t kKeysAttribute = 0x1E;
constexpr std::uint8_t kMeaningAttribute = 0x1F;
constexpr std::uint8_t kHeadingAttribute = 0x1B;
constexpr std::uint8_t kNoteAttribute = 0x17;

// Code page 866's double-line frame.
constexpr std::uint8_t kTopLeft = 0xC9;
constexpr std::uint8_t kTopRight = 0xBB;
constexpr std::uint8_t kBottomLeft = 0xC8;
constexpr std::uint8_t kBottomRight = 0xBC;
constexpr std::uint8_t kHorizontal = 0xCD;
constexpr std::uint8_t kVertical = 0xBA;

// The text's words over rows of at most `width` characters; a longer word is cut.
std::vector<std::string> wrap(std::string_view text, std::size_t width) {
    std::vector<std::string> rows;
    std::string row;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        // After the last word find returns npos, which min turns into the end of the text.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        std::string_view word = text.substr(start, end - start);
        at = end;
        while (!word.empty()) {
            // The space before the word counts too: width 10 with 6 characters in the row leaves
            // room for 3. The inner min gives a full row 0 instead of letting the unsigned
            // subtraction wrap.
            const std::size_t room = row.empty() ? width : width - std::min(width, row.size() + 1);
            if (word.size() <= room) {
                if (!row.empty()) row += ' ';
                row += word;
                word = {};
            } else if (!row.empty()) {
                // The word is kept and tried again on the empty row.
                rows.push_back(std::move(row));
                row.clear();
            } else {
                // Only a word wider than a whole row gets here: 25 characters at width 10 become
                // two full rows and a row of 5 that the next word may join. The width has to be at
                // least 1 for the word to shrink.
                row = word.substr(0, width);
                word.remove_prefix(width);
                rows.push_back(std::move(row));
                row.clear();
            }
        }
    }
    // An empty text still gives one empty row, so add_keys shows keys that have no meaning beside
    // them.
    if (!row.empty() || rows.empty()) rows.push_back(std::move(row));
    return rows;
}

// Needs a width above keys_width + 2: the meanings get what is left, and the subtraction is
// unsigned.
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
        // Pads to the column plus a gap of two blanks: with keys_width 8, "F1" becomes 10
        // characters.
        keys.resize(column, ' ');
        for (std::string& part : wrap(line.meaning, width - column)) {
            rows.push_back({OverlayRow::Style::key, keys, std::move(part)});
            keys = blank_keys;
        }
    }
}

// A frame being built, blank at first in the frame's colours. Writes go through put, which ignores
// cells outside the frame, so callers need not clip.
class BoxCells {
public:
    BoxCells(int columns, int rows) {
        m_frame.columns = columns;
        m_frame.rows = rows;
        m_frame.cells.resize(static_cast<std::size_t>(columns * rows), {' ', kFrameAttribute});
    }

    void put(int column, int row, std::uint8_t ch, std::uint8_t attribute) {
        if (row < 0 || row >= m_frame.rows || column < 0 || column >= m_frame.columns) return;
        m_frame.cells[static_cast<std::size_t>(row * m_frame.columns + column)] = {ch, attribute};
    }
    // Within the frame's edges.
    void text(int column, int row, std::string_view text, std::uint8_t attribute) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int at = column + static_cast<int>(i);
            if (at > 0 && at < m_frame.columns - 1)
                put(at, row, static_cast<std::uint8_t>(text[i]), attribute);
        }
    }
    // An odd remainder goes to the right: 5 characters in 20 columns start at column 7. Text wider
    // than the box starts at a negative column and loses both ends in text().
    void centred(int row, std::string_view text, std::uint8_t attribute) {
        this->text((m_frame.columns - static_cast<int>(text.size())) / 2, row, text, attribute);
    }

    TextFrame take() { return std::move(m_frame); }

private:
    TextFrame m_frame;
};

}  // namespace

std::vector<OverlayRow> key_overlay_rows(const KeyGuide& guide, std::size_t width) {
    // As wide as the widest keys that fit the widest column; longer ones get a row of their own.
    std::size_t keys_width = 0;
    // The three lists are measured together so that the meanings line up across the sections.
    for (const auto* lines : {&guide.program, &guide.window, &guide.saves}) {
        for (const KeyLine& line : *lines) {
            if (line.keys.size() <= kWidestKeysColumn)
                keys_width = std::max(keys_width, line.keys.size());
        }
    }
    // A note without text is what is_blank() looks for, so headings and keys survive when blank
    // rows are removed.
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

// It is all the blank rows or none, and the result may still exceed the capacity: 22 rows, 4 of
// them blank, become 18 for a capacity of 20.
void leave_out_blank_rows_beyond(std::vector<OverlayRow>& rows, std::size_t capacity) {
    if (rows.size() > capacity)
        std::erase_if(rows, [](const OverlayRow& row) { return row.is_blank(); });
}

TextFrame key_box_cells(std::string_view program_name, std::span<const OverlayRow> rows,
                        int columns, std::string_view footer) {
    const int height = static_cast<int>(rows.size()) + 2;
    BoxCells box(columns, height);
    const int right = columns - 1;
    const int bottom = height - 1;
    for (int column = 1; column < right; ++column) {
        box.put(column, 0, kHorizontal, kFrameAttribute);
        box.put(column, bottom, kHorizontal, kFrameAttribute);
    }
    for (int row = 1; row < bottom; ++row) {
        box.put(0, row, kVertical, kFrameAttribute);
        box.put(right, row, kVertical, kFrameAttribute);
    }
    box.put(0, 0, kTopLeft, kFrameAttribute);
    box.put(right, 0, kTopRight, kFrameAttribute);
    box.put(0, bottom, kBottomLeft, kFrameAttribute);
    box.put(right, bottom, kBottomRight, kFrameAttribute);
    // Written after the edge so that it replaces part of the line.
    box.centred(0, " " + std::string(program_name) + ": keys ", kKeysAttribute);
    if (!footer.empty()) box.centred(bottom, " " + std::string(footer) + " ", kKeysAttribute);

    constexpr int kTextLeft = 2;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const OverlayRow& row = rows[static_cast<std::size_t>(i)];
        const int y = 1 + i;
        switch (row.style) {
        case OverlayRow::Style::heading: box.text(kTextLeft, y, row.text, kHeadingAttribute); break;
        case OverlayRow::Style::key:
            box.text(kTextLeft, y, row.keys, kKeysAttribute);
            // The padded keys place the meaning: 10 characters put it at column 12. Later rows
            // carry blanks of the same length, so their parts line up below.
            box.text(kTextLeft + static_cast<int>(row.keys.size()), y, row.text, kMeaningAttribute);
            break;
        case OverlayRow::Style::note: box.centred(y, row.text, kNoteAttribute); break;
        }
    }
    return box.take();
}

}  // namespace console::detail
