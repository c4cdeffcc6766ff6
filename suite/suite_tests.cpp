/*
 * Holds the suite's table of programs, suite::programs(), against what users see of it: the
 * answers of the built binaries, their help text, the key overlay, the manual pages and the
 * desktop metadata. The command-line tests of the binaries start them through run() as child
 * processes and compare exit status, stdout and stderr. The other tests call the suite's functions
 * directly and compare the strings or records they return. Most loop over the table, so a new
 * program is checked as soon as it is listed, and needs its binary in PROGRAM_FOLDER and, if it
 * has a window, its icon under SOURCE_DIR. The tests share no state and can run in any order.
 */
#include <suite/command_line.h>
#include <suite/console_info.h>
#include <suite/program_runs.h>
#include <suite/programs.h>

#include "child_process.h"
#include "documents.h"
#include "roff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

namespace fs = std::filesystem;
using suite::Program;

// The program's binary: the menu is built as target launcher, installed as dosten.
fs::path binary_of(const Program& program) { return fs::path(PROGRAM_FOLDER) / program.name; }

// What one run of a binary left behind. The status stays -1 unless the child gave an exit status,
// and -1 equals neither 0 nor 2, the statuses the tests want, so a child without one fails its
// check.
struct Answer {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the binary with its own scratch folder as current and settings folder, with headless video
// and audio off, so that it needs neither display nor sound card. Stdout goes to a file in that
// folder and is read into the Answer before the folder object goes out of scope.
Answer run(const Program& program, const std::vector<std::string>& arguments) {
    test_support::ScratchFolder scratch;
    test_support::ChildOptions options;
    // The first argument is the full path of the binary, while the tests want messages that start
    // with the bare program name.
    options.argv = {binary_of(program).string()};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    // A settings folder of its own, so that no settings file of this machine has a say.
    options.environment =
        test_support::environment_with({"XDG_CONFIG_HOME=" + scratch.path().string(),
                                        "DOSTEN_VIDEO=headless", "DOSTEN_AUDIO=off"});
    options.folder = scratch.path();
    options.stdout_path = scratch.path() / "out";
    options.stderr_path = "";
    const auto result = test_support::run_child(options, std::chrono::seconds(20));
    Answer answer;
    answer.status = result.exit_status.value_or(-1);
    answer.out = test_support::read_file(options.stdout_path);
    answer.err = result.errors;
    return answer;
}

// Help and version succeed with status 0 and write to stdout alone; a refusal gives status 2 and
// writes to stderr alone. Scripts can therefore tell the two apart by either stream or by the
// status.
TEST(CommandLine, EveryBinaryAnswersHelpVersionAndBadArguments) {
    // Arguments that every binary refuses; painter-replay takes two of its own.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"}, {"-h"}, {"--help", "--version"}, {"x", "y", "z"}};
    for (const Program& program : suite::programs()) {
        SCOPED_TRACE(program.name);
        ASSERT_TRUE(fs::exists(binary_of(program)));

        const Answer help = run(program, {"--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_TRUE(help.out.starts_with(std::string(program.name) + ": " +
                                         std::string(program.summary) + "\n"))
            << help.out;
        // The help must point at the program's own manual page by section and suite name, as in
        // "man 6 dosten-worm".
        const std::string manual = "man " + std::to_string(suite::manual_section(program)) + " " +
                                   suite::suite_name(program) + "\n";
        EXPECT_NE(help.out.find(manual), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("dosten.conf"), std::string::npos);
        for (const suite::Item& key : program.keys)
            EXPECT_NE(help.out.find(key.term), std::string::npos) << key.term;

        const Answer version = run(program, {"--version"});
        EXPECT_EQ(version.status, 0);
        // PROJECT_VERSION has to be a string literal, since it is joined to its neighbours at
        // compile time.
        EXPECT_EQ(version.out, std::string(program.name) + " " PROJECT_VERSION "\n");
        EXPECT_EQ(version.err, "");

        // A helper gets three of the four lists: it would take "--help" "--version" as its two
        // file names, not as a bad argument.
        for (const auto& arguments : bad) {
            SCOPED_TRACE(arguments.front());
            // Two arguments are the picture file and the PNG of painter-replay.
            if (program.kind == suite::Kind::helper && arguments.size() == 2) continue;
            const Answer refused = run(program, arguments);
            EXPECT_EQ(refused.status, 2);
            EXPECT_EQ(refused.out, "");
            // Exactly one newline: the refusal is a single line, whichever of the two openings
            // below it has.
            EXPECT_EQ(std::ranges::count(refused.err, '\n'), 1) << refused.err;
            EXPECT_TRUE(refused.err.starts_with(std::string(program.name) + ": ") ||
                        refused.err.starts_with("usage: " + std::string(program.name)))
                << refused.err;
        }
    }
}

// --replay FILE is DOSTEN_REPLAY=FILE, for the programs a replay can bring back.
TEST(CommandLine, ReplayArgumentPlaysTheFileBack) {
    for (const Program& program : suite::programs()) {
        // Programs of the other kinds are left out here.
        if (program.kind != suite::Kind::game && program.kind != suite::Kind::tool) continue;
        SCOPED_TRACE(program.name);
        const Answer answer = run(program, {"--replay", "no-such.replay"});
        // Both branches end with status 2, since the file named does not exist: a program that
        // knows the argument fails to open it, the others refuse the argument itself. Only the
        // message tells which happened.
        EXPECT_EQ(answer.status, 2);
        if (suite::takes_replays(program)) {
            EXPECT_NE(answer.err.find(std::string(program.name) +
                                      ": DOSTEN_REPLAY: no-such.replay: cannot open it"),
                      std::string::npos)
                << answer.err;
        } else {
            EXPECT_NE(answer.err.find("unknown argument '--replay'"), std::string::npos)
                << answer.err;
        }
    }
    // The loop takes its expectation from takes_replays() itself, so these two lines pin one
    // program on each side by name.
    EXPECT_FALSE(suite::takes_replays(*suite::find_program("lister")));
    EXPECT_TRUE(suite::takes_replays(*suite::find_program("painter")));
}

// A raw escape byte in an argument could drive the user's terminal, as ESC [2J clears the screen.
// Only the unprintable byte is replaced, so ESC [2Jx is shown as ?[2Jx.
TEST(CommandLine, BadArgumentIsShownPrintableAndShort) {
    const Program& worm = *suite::find_program("worm");
    EXPECT_EQ(
        suite::usage_line(worm, "\x1b[2Jx"),
        "worm: unknown argument '?[2Jx' (usage: dosten worm [--replay FILE | --help | --version])\n");
    // The argument is cut to 32 characters and "...": the line stays short whatever it is.
    EXPECT_EQ(suite::usage_line(worm, std::string(1000, 'a')),
              "worm: unknown argument '" + std::string(32, 'a') +
                  "...' (usage: dosten worm [--replay FILE | --help | --version])\n");
}

TEST(CommandLine, HelpFitsEightyColumns) {
    for (const Program& program : suite::programs()) {
        const std::string help = suite::help_text(program);
        std::size_t start = 0;
        // Here end - start is the line's length in bytes without its newline, so 79 passes and 80
        // fails. The next line starts one past the newline; text after the last newline is not
        // measured.
        for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(end - start, 79u) << program.name << ": " << help.substr(start, end - start);
    }
}

TEST(ProgramTable, NamesAreUniqueAndTheMenuHoldsTheTen) {
    std::set<std::string_view> names;
    // insert() reports false in second when the name is already in the set, which is how a
    // duplicate shows.
    for (const Program& program : suite::programs())
        EXPECT_TRUE(names.insert(program.name).second) << program.name;
    // The count is fixed here, so adding a program to the menu or taking one away means changing
    // this number too.
    EXPECT_EQ(suite::menu_programs().size(), 10u);
    for (const Program& program : suite::programs()) {
        SCOPED_TRACE(program.name);
        // An empty category list is what marks a program without a window. A list that is not
        // empty ends with a semicolon, as desktop entries write their lists.
        EXPECT_EQ(suite::has_window(program), !program.categories.empty());
        EXPECT_TRUE(program.categories.empty() || program.categories.ends_with(';'));
        // The manual page test wants an EXIT STATUS and an EXAMPLE section for all programs, and
        // these fields must have something to put there.
        EXPECT_FALSE(program.exit_statuses.empty());
        EXPECT_FALSE(program.example.term.empty());
        // Every windowed program has its icon.
        if (suite::has_window(program)) {
            EXPECT_TRUE(fs::exists(fs::path(SOURCE_DIR) / "desktop/icons" /
                                   (std::string(program.name) + ".svg")));
        }
    }
}

// The programs the build has by name are the menu's, a utility as a utility: the page's
// module and the monkey runs start them from that table.
TEST(ProgramTable, TheBuildRunsEveryProgramOfTheMenu) {
    // Collects the menu's names in the first loop for the second one, which checks the opposite
    // direction: together they make the two tables hold the same names.
    std::set<std::string_view> menu;
    for (const Program& program : suite::menu_programs()) {
        SCOPED_TRACE(program.name);
        menu.insert(program.name);
        const suite::ProgramRun* run = suite::find_program_run(program.name);
        // Asserted, not just expected, because the next lines read through the pointer.
        ASSERT_NE(run, nullptr);
        // Exactly one of the two pointers is set: utility for a utility, program for the other
        // kinds. A caller can choose how to start a program by looking at which one is not null.
        EXPECT_EQ(run->utility != nullptr, program.kind == suite::Kind::utility);
        EXPECT_EQ(run->program != nullptr, program.kind != suite::Kind::utility);
    }
    for (const suite::ProgramRun& run : suite::program_runs())
        EXPECT_TRUE(menu.contains(run.name)) << run.name << " is not in the menu";
}

// What the key overlay lists comes from the table: the program's keys, then the window's,
// or the page's, where the screenshot is a download.
TEST(ProgramTable, TheConsoleSeesTheProgramsKeysAndVariant) {
    const suite::ConsoleInfo worm("worm");
    const console::ProgramInfo info = worm.info();
    EXPECT_EQ(info.variant, console::Variant::one);
    ASSERT_EQ(info.keys.size(), suite::find_program("worm")->keys.size());
    // Depends on the order of worm's keys in the table: this is its second entry.
    EXPECT_EQ(info.keys[1].keys, "F9, F10");
    EXPECT_EQ(info.window_keys.size(), suite::window_keys().size());
    EXPECT_EQ(suite::ConsoleInfo("tennis").info().variant, console::Variant::two);

    // The second argument takes the place of the window's own keys. The page's list must be as
    // long as the window's, so a key added to one needs a counterpart in the other.
    const suite::ConsoleInfo in_page("worm", suite::page_keys());
    ASSERT_EQ(in_page.info().window_keys.size(), suite::window_keys().size());
    int downloads = 0;
    for (const console::KeyHelp& key : in_page.info().window_keys) {
        // A page in the browser has no XDG folders to save into, so its texts must not speak of
        // them; exactly one key, counted below, says that its result is downloaded.
        EXPECT_EQ(key.meaning.find("XDG"), std::string_view::npos) << key.keys;
        if (key.meaning.find("downloaded") != std::string_view::npos) ++downloads;
    }
    EXPECT_EQ(downloads, 1);
}

// In the ASCII check below, the cast to unsigned char matters: where char is signed, a byte from
// 0x80 up is negative and would pass the comparison without it.
TEST(Documents, ManualPagesEscapeRoffAndName) {
    for (const Program& program : suite::programs()) {
        SCOPED_TRACE(program.name);
        const std::string page = suite::docs::manual_page(program);
        EXPECT_TRUE(page.starts_with(".TH "));
        // Named as the command the user types: dosten-worm for dosten worm.
        EXPECT_NE(page.find(".SH NAME\n" + suite::suite_name(program) + " \\- "),
                  std::string::npos);
        EXPECT_NE(page.find(".SH SYNOPSIS\n.B " + suite::command(program) + "\n"),
                  std::string::npos);
        for (const char* part :
             {".SH SYNOPSIS", ".SH DESCRIPTION", ".SH EXIT STATUS", ".SH EXAMPLE", ".SH SEE ALSO"})
            EXPECT_NE(page.find(part), std::string::npos) << part;
        // Plain ASCII, so that no page depends on the reader's locale.
        EXPECT_TRUE(std::ranges::all_of(
            page, [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }));
    }
    // The menu's page also documents the suite as a whole: its files, its environment variables,
    // and the other programs with their sections, 6 for games and 1 for commands.
    const std::string menu = suite::docs::manual_page(*suite::find_program("dosten"));
    EXPECT_NE(menu.find(".B $XDG_STATE_HOME/dosten/window\n"), std::string::npos);
    EXPECT_NE(menu.find(".B $XDG_CONFIG_HOME/dosten/dosten.conf\n"), std::string::npos);
    EXPECT_NE(menu.find(".B DOSTEN_SCALE\n"), std::string::npos);
    EXPECT_NE(menu.find(".BR dosten-worm (6)"), std::string::npos);
    EXPECT_NE(menu.find(".BR dosten-dosver (1)"), std::string::npos);
    // The menu is started by its bare name, the others as an argument to it, so the menu's command
    // is not "dosten dosten".
    EXPECT_EQ(suite::command(*suite::find_program("worm")), "dosten worm");
    EXPECT_EQ(suite::command(*suite::find_program("dosten")), "dosten");
}

}  // namespace

namespace {

// Escaping depends on position. A hyphen that begins a word becomes \- while one inside a word
// stays; a dot or quote matters only at the start, where roff would read a request, and gets the
// zero-width \& before it. Characters beyond ASCII are written by code point, so the three bytes
// e2 88 92 become \[u2212], and a byte that is not valid UTF-8 becomes the replacement character,
// U+FFFD.
TEST(Roff, EscapesWhatRoffWouldReadAsItsOwn) {
    // The minus sign's literal is split before "50" because a hexadecimal escape takes in all hex
    // digits that follow it.
    const struct {
        std::string_view in;
        std::string_view want;
    } cases[] = {
        {"plain text", "plain text"},
        {"a\\b", "a\\eb"},
        {"--help and -50", "\\-\\-help and \\-50"},
        {"cross-and-zero", "cross-and-zero"},
        {".starts with a dot", "\\&.starts with a dot"},
        {"'quote first", "\\&'quote first"},
        {"not.first", "not.first"},
        {"\xe2\x88\x92"
         "50 \xc2\xb0",
         "\\[u2212]50 \\[u00B0]"},
        {"\xff", "\\[uFFFD]"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(suite::docs::roff_escaped(in), want) << in;
}

}  // namespace

namespace {

// The newest entry stands first, so with two entries 1.2.3 is wanted and 0.1 ignored. The date is
// the one written in the trailer, not turned into UTC: midnight on 5 January at +0100 is still the
// 4th in UTC, yet 2027-01-05 is wanted.
TEST(Changelog, TheFirstEntryGivesTheRelease) {
    // clang-format off
    const struct {
        std::string_view changelog;
        std::string_view version;  // empty: refused
        std::string_view date;
    } cases[] = {
        {"dosten (0.1) unstable; urgency=medium\n\n  * First.\n\n -- A B <a@b.c>  Thu, 24 Dec 2026 10:00:00 +0000\n",
         "0.1", "2026-12-24"},
        {"dosten (1.2.3) unstable; urgency=low\n\n  * Two.\n\n -- A <a@b.c>  Mon, 05 Jan 2027 00:00:00 +0100\n\n"
         "dosten (0.1) unstable; urgency=low\n\n  * One.\n\n -- A <a@b.c>  Thu, 24 Dec 2026 10:00:00 +0000\n",
         "1.2.3", "2027-01-05"},
        {"dosten (0.1) unstable\n\n  * No trailer.\n", "", ""},
        {"dosten (0.1) unstable\n\n -- A <a@b.c>  Thu, 24 Foo 2026 10:00:00 +0000\n", "", ""},
        {"", "", ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.changelog);
        std::string problem;
        const auto release = suite::docs::latest_release(c.changelog, problem);
        // A missing trailer, an unknown month and an empty changelog each give no release and a
        // reason in problem.
        if (c.version.empty()) {
            EXPECT_FALSE(release);
            EXPECT_NE(problem, "");
            continue;
        }
        ASSERT_TRUE(release) << problem;
        EXPECT_EQ(release->version, c.version);
        EXPECT_EQ(release->date, c.date);
    }
}

}  // namespace

namespace {

TEST(Documents, TheMetainfoShowsPicturesOfTheGallery) {
    const std::string xml =
        suite::docs::metainfo("https://example.org/gallery", {"0.1", "2026-12-24"});
    // The address is handed over without a final slash, so metainfo() has to put one between it
    // and the file name.
    const std::string_view open = "<image>https://example.org/gallery/";
    int pictures = 0;
    // The file name runs from the end of the prefix to the next "<", the start of the closing tag.
    // Searching again from at + 1 finds the following picture.
    for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        const std::size_t name = at + open.size();
        const std::string file = xml.substr(name, xml.find('<', name) - name);
        EXPECT_TRUE(fs::exists(fs::path(SOURCE_DIR) / "docs/gallery" / file)) << file;
        ++pictures;
    }
    // Without this, metadata with no pictures at all would pass, as the loop would check nothing.
    EXPECT_GT(pictures, 0);
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">dosten.desktop</launchable>"),
              std::string::npos);
    EXPECT_NE(xml.find("<release version=\"0.1\" date=\"2026-12-24\"/>"), std::string::npos);
}

}  // namespace
