// The console services: screen modes and drawing, positioned text, line input, keys,
// tones and tunes, and a few system services, as the suite's programs expect of a PC.
//
// A program is a function `void run(Console&)`; run_program (program.h) opens the console
// for it and returns its exit status. Every operation keeps its PC name. Numbers are floats
// and are rounded to the nearest integer, halves to even, where a whole number is needed.
// An argument out of range ends the program through the fatal run-time error report; no
// operation returns an error code.
#pragma once

#include <dosten/outcome.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace console {

namespace detail {
struct State;
struct ConsoleAccess;
}  // namespace detail

// Fixed at start-up; selects the colour reduction, tune pitch and timing, tone waiting,
// line-input and error-report rules.
enum class Variant { one = 1, two = 2 };

struct Point {
    float x = 0;
    float y = 0;
};

// Colour 0 (and the mode's default colour) are chosen by leaving an optional empty.
struct CircleOptions {
    std::optional<float> colour;
    std::optional<float> start;   // radians; negative draws a radius line to that end too
    std::optional<float> end;     // radians; given together with start
    std::optional<float> aspect;  // default: the mode's own
};

enum class PutAction { exclusive_or, inclusive_or, and_mask, copy, inverted_copy };

// A saved screen rectangle; owned by the program, drawn any number of times.
struct ImageBlock {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // colour numbers, row by row
};

// Where the program calls an operation: its source line, which the fatal run-time error
// report gives as the location of the failing statement. The operations that can fail take
// it as their last argument, which the program leaves to its default (the caller's line).
struct CallSite {
    constexpr explicit CallSite(int line = __builtin_LINE()) : line(line) {}
    int line;
};

enum class ItemKind { number, string };
using InputValue = std::variant<float, std::string>;

class Console {
public:
    explicit Console(std::unique_ptr<detail::State> state);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    Variant variant() const;

    // --- Display modes and drawing -------------------------------------------------------

    // Modes 0 (text), 1 (320x200x4), 2 (640x200x2), 8 (640x200x16), 9 (640x350x16).
    // Selecting the current mode again changes nothing.
    void set_screen_mode(float mode, std::optional<float> colour_switch = {},
                         std::optional<float> active_page = {},
                         std::optional<float> visible_page = {}, CallSite site = CallSite());
    // Text mode: foreground 0..31, background 0..15, border 0..15.
    // Mode 1: background, palette, text colour. Mode 2: an error.
    void set_colors(std::optional<float> first = {}, std::optional<float> second = {},
                    std::optional<float> third = {}, CallSite site = CallSite());

    void plot_point(Point p, std::optional<float> colour = {}, CallSite site = CallSite());
    void erase_point(Point p, CallSite site = CallSite());
    // From last_point.
    void draw_line(Point to, std::optional<float> colour = {}, CallSite site = CallSite());
    void draw_line(Point from, Point to, std::optional<float> colour = {},
                   CallSite site = CallSite());
    void draw_box(Point corner1, Point corner2, std::optional<float> colour = {},
                  CallSite site = CallSite());
    void fill_box(Point corner1, Point corner2, std::optional<float> colour = {},
                  CallSite site = CallSite());
    void draw_circle(Point centre, float radius, const CircleOptions& options = {},
                     CallSite site = CallSite());
    void flood_fill(Point start, std::optional<float> paint = {}, std::optional<float> border = {},
                    CallSite site = CallSite());
    void draw_path(std::string_view commands, CallSite site = CallSite());
    ImageBlock save_block(Point corner1, Point corner2, CallSite site = CallSite());
    void put_block(Point top_left, const ImageBlock& image,
                   PutAction action = PutAction::exclusive_or, CallSite site = CallSite());

    // --- Text ----------------------------------------------------------------------------

    void clear_screen();
    void locate(std::optional<float> row = {}, std::optional<float> column = {},
                CallSite site = CallSite());
    void print_text(std::string_view bytes);  // code page 866 bytes
    void print_number(float value);           // number_text(value) and one blank
    void print_using(std::string_view format, float value, CallSite site = CallSite());
    void print_newline();
    void print_line(std::string_view bytes);  // print_text, then print_newline
    void print_spaces(float count, CallSite site = CallSite());
    void tab_to(float column, CallSite site = CallSite());
    int screen_char(float row, float column, CallSite site = CallSite());

    // Writes the prompt and, with question_mark, "? ", reads one edited line and splits it
    // into the items asked for. Never fails on what the user types.
    std::vector<InputValue> input_line(std::string_view prompt, std::span<const ItemKind> items,
                                       bool question_mark = true);
    float input_number(std::string_view prompt = {});
    std::string input_string(std::string_view prompt = {});

    // --- Keys ----------------------------------------------------------------------------

    // Empty when no key waits; one character; or "\0" and the scan code of an extended key.
    // Ctrl-Break ends the program here.
    std::string read_key();
    // Blocks (without using the CPU) until read_key would return a key string, and returns it.
    std::string wait_key();
    void hide_key_line();
    void set_key_text(float key_number, std::string_view text,
                      CallSite site = CallSite());  // F1..F10

    // --- System services -----------------------------------------------------------------

    float timer_seconds();
    float random_number(std::optional<float> x = {});
    void seed_random(float x);
    std::string date_text();  // MM-DD-YYYY
    std::string time_text();  // HH:MM:SS
    int peek_byte(float segment, float offset, CallSite site = CallSite());
    void run_command(std::string_view command_line, CallSite site = CallSite());

    // Waits for queued sound, closes files, puts back the start-up text mode (variant 1)
    // and ends the program with exit status 0.
    [[noreturn]] void end_program();

    // Pace of a program whose loop the PC ran as fast as it could: waits the given time,
    // handling the window and the sound meanwhile. On the virtual clock it takes no real time.
    // The DOSTEN_PACE setting divides the time: every program's pace follows it.
    void pause(std::chrono::microseconds duration);
    // Between the steps of long work that reads no keys: looks after the window and takes a
    // close asked for (the window closed, Ctrl+C, a stop signal), which ends the program here.
    void check_for_close();

    // --- Sound ---------------------------------------------------------------------------

    // frequency_hz at least 37 (variant 2: 0 is silence); duration in clock ticks of 1/18.2 s.
    void tone(float frequency_hz, float duration_clock_ticks, CallSite site = CallSite());
    void play_tune(std::string_view tune, CallSite site = CallSite());

    // --- Files ---------------------------------------------------------------------------

    // Creates (or empties) a text file for writing; a host refusal ends the program through
    // the error report with the host's message. end_program closes it.
    using FileNumber = int;
    FileNumber open_output(const std::filesystem::path& path, CallSite site = CallSite());
    // Writes the text and CR LF, and flushes, so that a later fault loses nothing.
    void write_line(FileNumber file, std::string_view text, CallSite site = CallSite());

    // Called first by end_program, however the program ends (Ctrl-Break and a closed window
    // included), so that a program can write out what it holds.
    void on_end(std::function<void()> handler);

    // --- Inspection (tests and tools) ----------------------------------------------------

    Point last_point() const;
    int current_mode() const;
    int pixel(int x, int y) const;  // colour number; -1 off the screen or in text mode
    // Writes the screen as shown (one image pixel per screen pixel) as a PNG, whole or not
    // at all: a file already there is replaced only by a complete one. Fails, with the file
    // and the reason, when it cannot be written.
    dosten::Done write_png(const std::filesystem::path& path) const;
    // The same in a width x height frame, enlarged as the window enlarges it: by whole
    // factors per axis, then smoothly to the frame (640x480 shows 640x200 as a monitor did).
    dosten::Done write_png(const std::filesystem::path& path, int width, int height) const;

private:
    friend struct detail::ConsoleAccess;
    std::unique_ptr<detail::State> m;
};

// The standard number format: a sign place (blank or "-") and the digits.
std::string number_text(float value);

}  // namespace console
