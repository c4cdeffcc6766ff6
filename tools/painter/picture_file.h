// Picture files of the paint editor: text lines of graphics path commands, CR LF ended.
// A move line " bm X, Y " puts the pen down at an absolute point; a stroke line holds up to
// 121 one-pixel step commands ("u1", "f1", ...). Replaying the lines through draw_path from
// the editor's start point redraws every stroke.
#pragma once

#include <console/console.h>
#include <console/keys.h>
#include <dosten/outcome.h>

#include <array>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace painter {

// Where the editor's cursor, and so the pen, stands when editing begins.
inline constexpr console::Point kStartPoint = {160, 100};
// The pen (the cursor's top-left pixel) stays within 0..630 x 0..170.
inline constexpr int kMaxX = 630;
inline constexpr int kMaxY = 170;
// A stroke text longer than this is written out as one line of 121 steps.
inline constexpr std::size_t kStrokeLimit = 240;
inline constexpr std::size_t kLongestStrokeLine = 242;

struct StepCommand {
    std::string_view key;  // the extended key that makes this step in the editor
    int dx;
    int dy;
    std::string_view command;
};

// The eight steps; the help panel names their keys by the numeric keypad's digits.
inline constexpr auto kSteps = std::to_array<StepCommand>({
    {console::keys::up, 0, -1, "u1"},     // 8
    {console::keys::down, 0, +1, "d1"},   // 2
    {console::keys::right, +1, 0, "r1"},  // 6
    {console::keys::left, -1, 0, "l1"},   // 4
    {console::keys::home, -1, -1, "h1"},  // 7
    {console::keys::pgup, +1, -1, "e1"},  // 9
    {console::keys::end, -1, +1, "g1"},   // 1
    {console::keys::pgdn, +1, +1, "f1"},  // 3
});

// " bm" and the two coordinates in the standard number format: " bm 160, 100 ".
std::string move_line(float x, float y);

// Reads a picture file from a stream one line at a time and hands each line, without its
// CR LF, to `line` as soon as it is checked, holding no more of the file than that line;
// it stops at the first fault and fails with it as "line N: what": a line that is neither a
// move line nor a stroke line, a missing CR LF, or a pen position outside the editor's
// drawing area. A line longer than any the editor writes is a fault as soon as that is
// clear, so a huge file of junk is not read whole.
dosten::Done read_picture(std::istream& in, const std::function<void(const std::string&)>& line);
// The lines of a picture file, or its first fault.
dosten::Outcome<std::vector<std::string>> read_picture(std::string_view bytes);

// Sets the 640x200 two-colour mode and puts the pen at the editor's start point: the
// picture's lines are drawn from there.
void start_replay(console::Console& c);
// start_replay, then the lines drawn in order.
void replay(console::Console& c, std::span<const std::string> lines);

}  // namespace painter
