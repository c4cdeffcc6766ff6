/*
 * Checks a picture file line by line and draws its lines on a console. The stream form of
 * read_picture carries one pen position from the start point through the line checks, so each line
 * is judged from where the one before it ended. A line goes to the caller as soon as it passes, so
 * lines before a fault have already been handed over when the fault is returned. The form that
 * takes bytes collects them and gives back the whole list or just the failure.
 */
#include "picture_file.h"

#include <charconv>
#include <istream>
#include <optional>
#include <sstream>

namespace painter {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
// No coordinate of the drawing area has more digits.
constexpr std::size_t kMaxDigits = 3;

struct Pen {
    int x;
    int y;
};

// Both limits belong to the area, so a pen exactly at kMaxX or kMaxY is still inside.
bool in_drawing_area(Pen pen) {
    return pen.x >= 0 && pen.x <= kMaxX && pen.y >= 0 && pen.y <= kMaxY;
}

std::string position_text(Pen pen) {
    return "(" + std::to_string(pen.x) + ", " + std::to_string(pen.y) + ")";
}

// Cuts the prefix off only when it matches; on failure the text is left as it was.
bool take(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// A decimal number as the editor writes it: digits only, no leading zero.
std::optional<int> take_number(std::string_view& text) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    // "0" passes and "05" does not. The limit on digits also keeps the value well within an int,
    // so the result of from_chars needs no check.
    if (digits == 0 || digits > kMaxDigits || (digits > 1 && text[0] == '0')) return std::nullopt;
    int value = 0;
    std::from_chars(text.data(), text.data() + digits, value);
    text.remove_prefix(digits);
    return value;
}

const StepCommand* find_step(std::string_view command) {
    for (const StepCommand& step : kSteps)
        if (step.command == command) return &step;
    return nullptr;
}

// Each check returns what is wrong with the line, if anything, and moves the pen.
std::optional<std::string> check_move_line(std::string_view line, Pen& pen) {
    // For " bm 160, 97 " the pieces are taken from left to right, and nothing may remain after the
    // closing blank.
    std::string_view rest = line;
    std::optional<int> x;
    std::optional<int> y;
    if (!take(rest, " bm ") || !(x = take_number(rest)) || !take(rest, ", ") ||
        !(y = take_number(rest)) || !take(rest, " ") || !rest.empty())
        return "not a move line of the form \" bm X, Y \"";
    // The pen is moved before the test so that the message can name the position that is out of
    // range.
    pen = {*x, *y};
    if (!in_drawing_area(pen))
        return "a move to " + position_text(pen) + ", outside the drawing area";
    return std::nullopt;
}

std::optional<std::string> check_stroke_line(std::string_view line, Pen& pen) {
    if (line.size() % 2 != 0) return "a stroke line of an odd number of characters";
    for (std::size_t i = 0; i < line.size(); i += 2) {
        // Columns count from 1: in "r1x1" the bad command starts at index 2, reported as column 3.
        const std::string column = std::to_string(i + 1);
        const StepCommand* step = find_step(line.substr(i, 2));
        if (!step) return "no step command at column " + column;
        pen = {pen.x + step->dx, pen.y + step->dy};
        if (!in_drawing_area(pen))
            return "the step at column " + column + " leaves the drawing area at " +
                   position_text(pen);
    }
    return std::nullopt;
}

std::optional<std::string> check_line(std::string_view line, Pen& pen) {
    if (line.empty()) return "an empty line";
    // A leading blank marks a move line. The test for an empty line has to come first, because
    // front() needs a character.
    if (line.front() == ' ') return check_move_line(line, pen);
    return check_stroke_line(line, pen);
}

dosten::Failure fault(int line, const std::string& what) {
    return {"line " + std::to_string(line) + ": " + what};
}

}  // namespace

std::string move_line(float x, float y) {
    return " bm" + console::number_text(x) + "," + console::number_text(y) + " ";
}

dosten::Done read_picture(std::istream& in, const std::function<void(const std::string&)>& each) {
    // No line of the editor is longer than a full stroke line and its CR LF; a file is read
    // no further than such a line, so that junk is refused without being read whole.
    constexpr std::size_t kLongestLineBytes = kLongestStrokeLine + kLineEnd.size();
    Pen pen{static_cast<int>(kStartPoint.x), static_cast<int>(kStartPoint.y)};
    std::string line;
    int number = 1;
    // Peeking tells a clean end after a full line from a line that breaks off. An empty file has
    // no lines and is accepted.
    for (; in.peek() != std::char_traits<char>::eof(); ++number) {
        line.clear();
        char c = 0;
        while (!line.ends_with(kLineEnd) && line.size() < kLongestLineBytes && in.get(c)) line += c;
        if (!line.ends_with(kLineEnd)) {
            // A short line means the input ended before CR LF; otherwise the length limit stopped
            // the reading.
            if (line.size() < kLongestLineBytes)
                return fault(number, "no CR LF at the end of the line");
            return fault(number, "a line of more than " + std::to_string(kLongestStrokeLine) +
                                     " characters (a stroke line has at most 242)");
        }
        line.resize(line.size() - kLineEnd.size());
        if (auto problem = check_line(line, pen)) return fault(number, *problem);
        each(line);
    }
    // A read error also makes peek report the end, so it has to be told apart here.
    if (in.bad()) return fault(number, "the file cannot be read");
    return {};
}

dosten::Outcome<std::vector<std::string>> read_picture(std::string_view bytes) {
    std::istringstream in{std::string(bytes)};
    std::vector<std::string> lines;
    const dosten::Done read =
        read_picture(in, [&](const std::string& line) { lines.push_back(line); });
    if (!read) return read.failure();
    return lines;
}

// Must come before the first line is drawn, because strokes are relative and a picture may begin
// without a move line.
void start_replay(console::Console& c) {
    c.set_screen_mode(2);
    c.draw_path(move_line(kStartPoint.x, kStartPoint.y));
}

void replay(console::Console& c, std::span<const std::string> lines) {
    start_replay(c);
    for (const std::string& line : lines) c.draw_path(line);
}

}  // namespace painter
