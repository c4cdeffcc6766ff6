/*
 * Draws one main screen and turns single keys into DOS commands. The loop at the end redraws that
 * screen, waits for a key listed in the action table and hands the console to its function; when
 * the function returns, the screen is drawn afresh, so the listing shows what the action changed.
 * The current drive and directory are not kept here: they change only through the command lines
 * passed to the interpreter. Text is placed by row and column, and later writes often cover
 * earlier ones, so the order of calls matters.
 */
#include "lister.h"

#include <console/keys.h>

#include <array>
#include <string>
#include <string_view>

namespace lister {

namespace {

using console::Console;

// The title lines: the program's name and version, the maker's notice, "_" to the length.
constexpr std::string_view kTitleHead = "________ Listovarix __v.1.5__";
constexpr std::string_view kCopyTitleHead = "________ Listovarix __v.1.0__";
constexpr std::string_view kMakerNotice = " (c) the dosten makers ";
constexpr std::size_t kTitleALength = 75;
constexpr std::size_t kTitleBLength = 80;
constexpr std::size_t kCopyTitleLength = 58;

constexpr std::string_view kStars = "**********************************";
constexpr std::string_view kSpacePrompt = "..press <SPACE> to continue..";

struct Colours {
    int foreground;
    int background;
};
constexpr Colours kTitleColours{4, 6};   // red on brown
constexpr Colours kMenuColours{7, 5};    // light grey on magenta
constexpr Colours kScreenColours{2, 4};  // green on red: help and version
constexpr Colours kRunColours{3, 5};     // cyan on magenta
constexpr Colours kCopyColours{5, 3};    // magenta on cyan
constexpr Colours kDriveColours{4, 1};   // red on blue
constexpr Colours kSystemColours{3, 4};  // cyan on red

// resize both pads and cuts. Head and notice take 29 + 23 = 52 characters, so a length of 58 adds
// six underscores and 80 adds 28; a length below 52 would cut the notice.
std::string title(std::string_view head, std::size_t length) {
    std::string text = std::string(head) + std::string(kMakerNotice);
    text.resize(length, '_');
    return text;
}

void colours(Console& c, Colours pair) {
    c.set_colors(static_cast<float>(pair.foreground), static_cast<float>(pair.background));
}

// locate, print_text and print_newline, as every text of the program is written.
void say(Console& c, int row, int column, std::string_view text) {
    c.locate(static_cast<float>(row), static_cast<float>(column));
    c.print_text(text);
    c.print_newline();
}

// Reads keys until one of those given arrives; every other key is ignored.
std::string wait_for(Console& c, std::initializer_list<std::string_view> wanted) {
    for (;;) {
        const std::string key = c.wait_key();
        // The match is exact, case included: "Y" does not answer a question that waits for "y".
        for (std::string_view w : wanted)
            if (key == w) return key;
    }
}

// The title is written twice because the listing starts on row 1 and overwrites the first one. The
// second is 80 long and so covers the whole row, whatever the listing left there.
void main_screen(Console& c) {
    c.clear_screen();
    colours(c, kTitleColours);
    say(c, 1, 1, title(kTitleHead, kTitleALength));
    colours(c, kMenuColours);
    say(c, 2, 45, "[H]-Help");
    say(c, 2, 59, "[R]-Run file");
    say(c, 3, 45, "[C]-Copy file");
    say(c, 3, 59, "[D]-Delete");
    c.locate(1, 1);
    c.run_command("dir/w");  // over the title and the menu, scrolling as it grows
    colours(c, kTitleColours);
    say(c, 1, 1, title(kTitleHead, kTitleBLength));
}

void help_screen(Console& c) {
    static constexpr std::array<std::string_view, 9> kLines = {
        "_____H E L P______Listovarix______",
        kStars,
        "<H>-help,<R>-running files",
        "<V>-version DOS,<C>-copy files",
        "<D>-delete Files,<ESC>-exit in DOS",
        "<E>-exit from directory",
        "<P>-passage with disk on the disk",
        "<S>-system information",
        kStars,
    };
    c.clear_screen();
    colours(c, kScreenColours);
    // Nine lines from row 6 end on row 14, clear of the prompt on row 22.
    for (std::size_t i = 0; i < kLines.size(); ++i) say(c, 6 + static_cast<int>(i), 15, kLines[i]);
    say(c, 22, 15, kSpacePrompt);
    wait_for(c, {console::keys::space});
}

// The entry goes to the interpreter unchanged, so built-in commands such as cd work as well as
// programs. Exactly one string item is asked for, which is what the std::get below relies on.
void run_screen(Console& c) {
    colours(c, kRunColours);
    c.locate(23, 10);
    static constexpr std::array kOneString{console::ItemKind::string};
    const auto items = c.input_line("Enter running filename (directory [CD])", kOneString);
    c.run_command(std::get<std::string>(items.front()));
}

void version_screen(Console& c) {
    c.clear_screen();
    colours(c, kScreenColours);
    say(c, 12, 24, "______V E R S I O N ____D O S______");
    // The output of ver opens with a blank line, so starting on row 11 puts its text on row 12, to
    // the left of the heading at column 24.
    c.locate(11, 1);
    c.run_command("ver");
    say(c, 22, 26, kSpacePrompt);
    wait_for(c, {console::keys::space});
}

// The chosen drive is made current first, because the copy command names only its target and takes
// the files from the current directory. Answering "a" runs a:, dir/w and, after "y", copy *.* c:.
// The source drive stays current after either answer.
void copy_screen(Console& c) {
    colours(c, kCopyColours);
    say(c, 22, 5, "Enter disk(A or C)");
    const bool from_a = wait_for(c, {"a", "c"}) == "a";
    c.clear_screen();
    colours(c, kTitleColours);
    say(c, 1, 15, title(kCopyTitleHead, kCopyTitleLength));
    c.locate(1, 1);
    c.run_command(from_a ? "a:" : "c:");
    c.run_command("dir/w");
    colours(c, kCopyColours);
    say(c, 23, 5, from_a ? "COPY ALL FILES <A-C> Yes/No" : "COPY ALL FILES <C-A> Yes/No");
    if (wait_for(c, {"y", "n"}) == "y") c.run_command(from_a ? "copy *.* c:" : "copy *.* a:");
}

void delete_all(Console& c) {
    c.locate(23, 5);
    c.run_command("del *.*");  // the interpreter asks its own question
}

// Goes to the root from any depth, not just one level up.
void root_directory(Console& c) {
    c.locate(23, 5);
    c.run_command("cd\\");
}

void change_drive(Console& c) {
    colours(c, kDriveColours);
    say(c, 22, 5, "PASSAGE Enter number disk (A-F)");
    // The letter is checked only against A to F; whether such a drive exists is left to the
    // interpreter.
    const std::string letter = wait_for(c, {"a", "b", "c", "d", "e", "f"});
    c.locate(1, 1);
    c.run_command(letter + ":");
}

// What the BIOS data says about the machine, each answer at its place on row 10..16.
void computer_type(Console& c) {
    say(c, 10, 10, "YOUR type computer____");
    // F000:FFFE holds the machine's model byte. A value not listed, such as F8, leaves the place
    // after the label blank.
    switch (c.peek_byte(0xF000, 0xFFFE)) {
    case 0xFC: say(c, 10, 32, "AT/286-586"); break;
    case 0xFD: say(c, 10, 32, "PCjr"); break;
    case 0xFE: say(c, 10, 32, "XT/8088"); break;
    case 0xFF: say(c, 10, 32, "PC/8086"); break;
    default: break;
    }
}

// Up to three texts share row 12, so their order decides what is seen. With 60h, bit 3 is clear
// and the EGA label replaces the plain one; 60h & 30h = 32 then writes "EGA(640x350)" from column
// 35, over the label's last three characters.
void video_card(Console& c) {
    const int video = c.peek_byte(0x0040, 0x0087);  // the EGA information byte
    say(c, 12, 10, "YOUR type Video Card_____");
    if (video != 0 && (video & 8) == 0) say(c, 12, 10, "YOUR type vide card____E G A");
    // Keeps bits 4 and 5, so the value is 0, 16, 32 or 48; 0 adds no text.
    const int monitor = video & 48;
    if (monitor == 48) say(c, 12, 35, "monoEGA or monoVGA");
    if (monitor == 32) say(c, 12, 35, "EGA(640x350)");
    if (monitor == 16) say(c, 12, 35, "EGA(320x200)");
    if (monitor > 32) say(c, 12, 35, "VGA or SVGA");
}

void system_screen(Console& c) {
    c.clear_screen();
    colours(c, kSystemColours);
    say(c, 6, 10, "_____S Y S T E M___________I N F O R M A T I O N_____");
    computer_type(c);
    video_card(c);
    const bool floppy = (c.peek_byte(0x0000, 0x0410) & 1) != 0;  // the equipment byte
    say(c, 14, 10, floppy ? "FLOPPY DISK__________Yes" : "FLOPPY DISK___________No");
    // The port address is stored low byte first: F8h and 03h give 248 + 256 * 3 = 1016, or 3F8h.
    // Zero means that no port was found.
    const int com1 = c.peek_byte(0x0040, 0x0000) + 256 * c.peek_byte(0x0040, 0x0001);
    say(c, 16, 10, com1 == 0 ? "Port COM1________No" : "Port COM1______Yes");
    say(c, 18, 10, "Date____________" + c.date_text());
    say(c, 18, 39, "Time_____________" + c.time_text());
    say(c, 22, 15, "..press an key to continue..");
    c.wait_key();
}

// Ties a key to the function it starts. The shared signature lets the main loop call each one
// through the table, so a new action needs only a function and an entry.
struct Action {
    std::string_view key;
    void (*run)(Console&);
};

// clang-format off
constexpr std::array kActions{
    Action{"h", help_screen},    Action{"r", run_screen},     Action{"v", version_screen},
    Action{"c", copy_screen},    Action{"d", delete_all},     Action{"e", root_directory},
    Action{"p", change_drive},   Action{"s", system_screen},
};
// clang-format on

}  // namespace

void run(Console& c) {
    for (;;) {
        main_screen(c);
        // A key outside the table leaves acted false, so the loop waits again without redrawing
        // the screen or repeating the listing.
        for (bool acted = false; !acted;) {
            const std::string key = c.wait_key();
            if (key == console::keys::esc) {
                c.clear_screen();
                c.end_program();
            }
            for (const Action& action : kActions) {
                if (key == action.key) {
                    action.run(c);
                    acted = true;
                }
            }
        }
    }
}

}  // namespace lister
