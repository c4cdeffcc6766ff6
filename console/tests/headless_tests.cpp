// Whole programs run headless with key scripts: dumps, snapshots, exit statuses, the error
// report and the ways a program ends.
#include <console/cp866.h>
#include <console/testing.h>

#include "system/errors.h"

#include <png_image.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace console {
namespace {

using testing::run_scripted;
using testing::RunResult;
using namespace std::chrono_literals;

RunResult run(Variant variant, ProgramFn program, std::string_view script,
              const SettingsMap& extra = {}) {
    return run_scripted({"headless_test", variant}, program, script, extra);
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> file_lines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(file_text(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

using test_support::read_png;

// A dump folder of its own for each test.
class DumpFolder : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() /
                   ("dosten-headless-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    SettingsMap dump_setting() const { return {{"DOSTEN_DUMP", m_folder.string()}}; }

    std::filesystem::path m_folder;
};

// The tiny program of these tests: a point and a word in mode 1, a tone, then it echoes
// one key and waits for another.
void tiny_program(Console& c) {
    c.set_screen_mode(1);
    c.plot_point({10, 20}, 2);
    c.locate(1, 1);
    c.print_text("HELLO");
    c.tone(440, 2);
    c.print_text(c.wait_key());
    c.wait_key();
    c.print_text("never");
}

TEST_F(DumpFolder, ScriptedRunWritesSnapshotsFinalScreenAndSoundLog) {
    RunResult r =
        run(Variant::one, tiny_program, "snap first\ntype Z\nsnap second\n", dump_setting());
    EXPECT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_EQ(r.error_output, "");

    for (const char* name : {"first", "second", "final"}) {
        auto png = read_png(m_folder / (std::string(name) + ".png"));
        ASSERT_TRUE(png) << name;
        EXPECT_EQ(png->width, 320);
        EXPECT_EQ(png->height, 200);
        EXPECT_EQ(png->at(0, 199), 0x000000u) << name;
        EXPECT_NE(png->at(10, 20), 0x000000u) << name;
        auto rows = file_lines(m_folder / (std::string(name) + ".txt"));
        ASSERT_EQ(rows.size(), 25u) << name;
        for (const auto& row : rows) EXPECT_EQ(row.size(), 40u) << name;  // every column
        EXPECT_EQ(rows[1], std::string(40, ' ')) << name;
    }
    EXPECT_EQ(file_lines(m_folder / "first.txt")[0], "HELLO" + std::string(35, ' '));
    EXPECT_EQ(file_lines(m_folder / "final.txt")[0], "HELLOZ" + std::string(34, ' '));

    auto log = file_lines(m_folder / "sound.log");
    ASSERT_EQ(log.size(), 1u);
    ASSERT_EQ(r.sound.size(), 1u);
    EXPECT_EQ(log[0], std::to_string(r.sound[0].divisor) + " " +
                          std::to_string(r.sound[0].duration) + " " +
                          std::to_string(r.sound[0].gap));
    EXPECT_NEAR(r.sound[0].divisor, 1193182.0 / 440, 1);
}

// The dump's files are written whole over plain files only: a FIFO in their place (nobody
// reading it) is named and left as it is, and the run ends as usual.
TEST_F(DumpFolder, AFifoInTheDumpFolderIsNamedAndLeftAlone) {
    std::filesystem::create_directories(m_folder);
    for (const char* name : {"final.png", "final.txt", "sound.log"})
        ASSERT_EQ(::mkfifo((m_folder / name).c_str(), 0666), 0) << name;
    RunResult r = run(Variant::one, tiny_program, "type Z\n", dump_setting());
    EXPECT_EQ(r.exit_code, 0) << r.error_output;
    for (const char* name : {"final.png", "final.txt", "sound.log"}) {
        EXPECT_NE(r.error_output.find("DOSTEN_DUMP: " + (m_folder / name).string() +
                                      ": not a plain file\n"),
                  std::string::npos)
            << r.error_output;
        EXPECT_TRUE(std::filesystem::is_fifo(m_folder / name)) << name;
    }
}

TEST(Headless, SnapshotsAreKeptInMemory) {
    RunResult r = run(Variant::one, tiny_program, "snap first\ntype Z\nsnap second\n");
    ASSERT_EQ(r.snaps.size(), 2u);
    EXPECT_EQ(r.snaps[0].first, "first");
    EXPECT_EQ(r.snaps[1].first, "second");
    const testing::Snapshot& first = r.snaps[0].second;
    EXPECT_EQ(first.mode, 1);
    EXPECT_EQ(first.width, 320);
    EXPECT_EQ(first.height, 200);
    EXPECT_EQ(first.pixel(10, 20), 2);
    EXPECT_EQ(first.pixel(11, 20), 0);
    EXPECT_EQ(first.at(1, 1, 6), "HELLO ");
    EXPECT_EQ(r.snaps[1].second.at(1, 1, 6), "HELLOZ");
    // The last screen is the one before end_program puts the text mode back.
    EXPECT_EQ(r.final_screen.mode, 1);
    EXPECT_EQ(r.final_screen.at(1, 1, 6), "HELLOZ");
    EXPECT_EQ(r.final_screen.row(1).find("never"), std::string::npos);
}

TEST_F(DumpFolder, TextScreenDumpsAt640x400WithThePcSymbols) {
    RunResult r = run(
        Variant::one,
        [](Console& c) {
            c.print_text("\x01\x02 \x9f\xe0 ok");
            c.locate(25, 79);
            c.print_text("!");
        },
        "", dump_setting());
    EXPECT_EQ(r.exit_code, 0) << r.error_output;
    auto png = read_png(m_folder / "final.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 640);
    EXPECT_EQ(png->height, 400);
    auto rows = file_lines(m_folder / "final.txt");
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], "☺☻ Яр ok" + std::string(72, ' '));
    EXPECT_EQ(rows[24], std::string(78, ' ') + "! ");
    EXPECT_TRUE(file_text(m_folder / "sound.log").empty());
    EXPECT_EQ(r.final_screen.mode, 0);
    EXPECT_TRUE(r.final_screen.pixels.empty());
    EXPECT_EQ(r.final_screen.attributes.size(), 25u * 80u);
    EXPECT_EQ(r.final_screen.attributes[0], 0x07);
}

struct StatusCase {
    const char* what;
    Variant variant;
    ProgramFn program;
    const char* script;
    SettingsMap extra;
    int status;
    std::string error_output;  // a part of it; "" for none at all
};

TEST(Headless, ExitStatuses) {
    // clang-format off
    const StatusCase cases[] = {
        {"returns", Variant::one, [](Console&) {}, "", {}, 0, ""},
        {"end_program", Variant::two, [](Console& c) { c.end_program(); }, "", {}, 0, ""},
        {"script used up", Variant::one, [](Console& c) { for (;;) c.wait_key(); }, "type abc", {}, 0, ""},
        {"no script", Variant::one, [](Console& c) { for (;;) c.read_key(); }, "", {}, 0, ""},
        {"ctrl-break", Variant::one, [](Console& c) { for (;;) c.wait_key(); }, "key ctrl-break", {}, 0, ""},
        // The location is the source line of the failing call.
        {"illegal function call", Variant::one, [](Console& c) { c.locate(26); }, "", {}, 5,
         "headless_test: Error 5 at pgm-ctr: " + std::to_string(__LINE__ - 1) +
             " (Illegal function call in locate)\n"},
        {"variant 2 error", Variant::two, [](Console& c) { c.screen_char(0, 1); }, "", {}, 5,
         "headless_test: Illegal function call in screen_char at line " + std::to_string(__LINE__ - 1) +
             "\n"},
        {"bad script", Variant::one, [](Console&) { std::abort(); }, "type a\nwait 3\n", {}, 2,
         "headless_test: key script:2: unknown command \"wait\"\n"},
        {"bad setting", Variant::one, [](Console&) { std::abort(); }, "", {{"DOSTEN_CLOCK", "noon"}}, 2,
         "headless_test: DOSTEN_CLOCK: bad value \"noon\"; Start of the virtual clock, YYYY-MM-DD HH:MM:SS (1980 to 2099)"},
        {"bad BIOS setting", Variant::one, [](Console&) { std::abort(); }, "", {{"DOSTEN_BIOS", "model=XYZ"}}, 2,
         "DOSTEN_BIOS"},
        {"missing folder", Variant::one, [](Console& c) { c.open_output("/nonexistent-dosten/x.pcx"); }, "", {}, 76,
         "No such file or directory"},
    };
    // clang-format on
    for (const auto& c : cases) {
        RunResult r = run(c.variant, c.program, c.script, c.extra);
        EXPECT_EQ(r.exit_code, c.status) << c.what << ": " << r.error_output;
        if (c.error_output.empty()) EXPECT_EQ(r.error_output, "") << c.what;
        else
            EXPECT_NE(r.error_output.find(c.error_output), std::string::npos)
                << c.what << ": " << r.error_output;
    }
}

// A headless run without a key script says that no keys will come, and how to give them.
TEST(Headless, NoKeyScriptIsSaid) {
    std::string errors;
    int status = -1;
    {
        detail::ErrorCapture capture(errors);
        status = run_program({"no_keys", Variant::one}, [](Console& c) { c.wait_key(); },
                             {{"DOSTEN_VIDEO", "headless"}});
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(errors,
              "no_keys: headless and no key script, so no keys will come and the program ends at "
              "its first key read; DOSTEN_SCRIPT=FILE gives it keys\n");
}

TEST(Headless, ErrorReportOnTheScreen) {
    int line = 0;
    RunResult one = run(
        Variant::one,
        [&](Console& c) {
            c.set_colors(14, 1);
            c.print_text("abc");
            line = __LINE__, c.draw_path("u1");  // no path on the text screen
        },
        "");
    EXPECT_EQ(one.exit_code, 5);
    EXPECT_EQ(one.final_screen.at(1, 1, 4), "abc ");
    const std::string report = "Error 5 at pgm-ctr: " + std::to_string(line);
    EXPECT_EQ(one.final_screen.row(2), report + std::string(80 - report.size(), ' '));
    EXPECT_EQ(one.final_screen.attributes[80], 0x07);  // light grey on black
    EXPECT_EQ(one.final_screen.attributes[0], 0x1E);   // what came before keeps its colours

    RunResult at_column_one = run(
        Variant::one,
        [&](Console& c) {
            c.locate(5, 1);
            line = __LINE__, c.set_key_text(11, "x");
        },
        "");
    EXPECT_EQ(at_column_one.exit_code, 5);
    const std::string at_column_one_report = "Error 5 at pgm-ctr: " + std::to_string(line) + " ";
    EXPECT_EQ(at_column_one.final_screen.at(5, 1, at_column_one_report.size()),
              at_column_one_report);

    RunResult two = run(
        Variant::two, [&](Console& c) { line = __LINE__, c.locate(0); }, "");
    EXPECT_EQ(two.exit_code, 5);
    const std::string message = "Illegal function call in locate at line " + std::to_string(line);
    EXPECT_EQ(two.final_screen.at(1, 1, message.size() + 1), message + " ");
}

// Two failing statements of one program, even of the same operation, report different
// locations: each its own source line.
TEST(Headless, ErrorLocationIsTheFailingStatement) {
    for (const bool second : {false, true}) {
        int line = 0;
        RunResult r = run(
            Variant::one,
            [&](Console& c) {
                c.locate(3, 3);
                if (!second) line = __LINE__, c.locate(26, 1);
                if (second) line = __LINE__, c.locate(1, 81);
            },
            "");
        EXPECT_EQ(r.exit_code, 5);
        const std::string report = "Error 5 at pgm-ctr: " + std::to_string(line) + " ";
        EXPECT_EQ(r.final_screen.at(4, 1, report.size()), report);
        EXPECT_NE(r.error_output.find("pgm-ctr: " + std::to_string(line) +
                                      " (Illegal function call in locate)"),
                  std::string::npos)
            << r.error_output;
    }
}

TEST(Headless, EndHandlersRunOnceBeforeTheFilesClose) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("dosten-end-" + std::to_string(::getpid()) + ".txt");
    int handler_runs = 0;
    // clang-format off
    const std::pair<const char*, ProgramFn> endings[] = {
        {"ctrl-break", [&](Console& c) { for (;;) c.wait_key(); }},
        {"end_program", [&](Console& c) { c.end_program(); }},
        {"fatal error", [&](Console& c) { c.locate(99); }},
        {"handler fails", [&](Console& c) {
             c.on_end([&c] { c.locate(99); });
             c.end_program();
         }},
    };
    // clang-format on
    for (const auto& [what, ending] : endings) {
        handler_runs = 0;
        RunResult r = run(
            Variant::one,
            [&](Console& c) {
                auto file = c.open_output(path);
                c.write_line(file, "first");
                c.on_end([&c, &handler_runs, file] {
                    ++handler_runs;
                    c.write_line(file, "last");
                });
                ending(c);
            },
            "key ctrl-break");
        EXPECT_EQ(handler_runs, 1) << what;
        EXPECT_EQ(file_text(path), "first\r\nlast\r\n") << what << ": " << r.error_output;
    }
    std::filesystem::remove(path);
}

TEST(Headless, StopSignalEndsTheProgramAtItsNextWait) {
    bool went_on = false;
    int handler_runs = 0;
    RunResult r = run(
        Variant::one,
        [&](Console& c) {
            c.on_end([&] { ++handler_runs; });
            c.tone(440, 100);
            std::raise(SIGTERM);
            c.pause(1ms);
            went_on = true;
        },
        "");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(went_on);
    EXPECT_EQ(handler_runs, 1);
    // The handler is taken down again: the test process still has the default action.
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// "snap NAME at SECONDS" shows the screen as the clock reaches that time, wherever the line
// stands and whether or not the program reads the keyboard then; a time after the end of the
// program gives no snapshot.
TEST(Headless, TimedSnapshotsTakeTheScreenOnTheConsoleClock) {
    RunResult r = run(
        Variant::one,
        [](Console& c) {
            c.set_screen_mode(1);
            c.plot_point({0, 0}, 1);
            c.pause(1s);
            c.plot_point({1, 0}, 2);
            c.pause(1s);
            c.plot_point({2, 0}, 3);
            c.wait_key();
        },
        "snap late at 1.5\nsnap at_read\ntype x\nsnap early at 0.25\nsnap edge at 1\n"
        "snap never at 9\n");
    EXPECT_EQ(r.exit_code, 0) << r.error_output;
    std::vector<std::string> names;
    std::vector<std::vector<int>> pixels;
    for (const auto& [name, snapshot] : r.snaps) {
        names.push_back(name);
        pixels.push_back({snapshot.pixel(0, 0), snapshot.pixel(1, 0), snapshot.pixel(2, 0)});
    }
    EXPECT_EQ(names, (std::vector<std::string>{"early", "edge", "late", "at_read"}));
    EXPECT_EQ(pixels, (std::vector<std::vector<int>>{{1, 0, 0}, {1, 0, 0}, {1, 2, 0}, {1, 2, 3}}));
}

TEST(Headless, VirtualClockMovesOnlyWhenTheProgramWaits) {
    float start{}, after_pause{}, after_keys{};
    std::string date, time_before, time_after;
    RunResult r = run(Variant::one,
                      [&](Console& c) {
                          start = c.timer_seconds();
                          date = c.date_text();
                          time_before = c.time_text();
                          for (int i = 0; i < 1000; ++i) c.read_key();  // empty reads take no time
                          EXPECT_EQ(c.timer_seconds(), start);
                          c.pause(10s);
                          after_pause = c.timer_seconds();
                          time_after = c.time_text();
                          c.wait_key();  // 18 empty reads, a clock tick each
                          after_keys = c.timer_seconds();
                      },
                      "polls 1000\npolls 18\ntype x\n", {{"DOSTEN_CLOCK", "2024-05-01 23:59:50"}});
    EXPECT_EQ(r.exit_code, 0) << r.error_output;
    EXPECT_NEAR(start, 86390.11, 0.004);  // 1572860 ticks
    EXPECT_EQ(date, "05-01-2024");
    EXPECT_EQ(time_before, "23:59:50");
    EXPECT_EQ(after_pause, 0.0f);  // midnight
    EXPECT_EQ(time_after, "00:00:00");
    EXPECT_NEAR(after_keys, 18 * 65536.0 / 1193180.0, 0.004);
}

// DOSTEN_PACE divides every pause: the programs' pace constants all go through pause().
TEST(Headless, PaceSettingScalesEveryPause) {
    float start{}, after{};
    const struct {
        const char* pace;
        float seconds;
    } cases[] = {{"1", 100.0f}, {"2", 50.0f}, {"0.5", 200.0f}, {"", 100.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pace);
        RunResult r = run(Variant::one,
                          [&](Console& console) {
                              start = console.timer_seconds();
                              for (int i = 0; i < 1000; ++i) console.pause(100ms);
                              after = console.timer_seconds();
                          },
                          "", {{"DOSTEN_CLOCK", "2024-05-01 10:00:00"}, {"DOSTEN_PACE", c.pace}});
        EXPECT_EQ(r.exit_code, 0) << r.error_output;
        EXPECT_NEAR(after - start, c.seconds, 0.06f);
    }
}

TEST(Headless, PollsAnswerReadsWithNoKey) {
    int empty_reads = 0;
    std::string key;
    RunResult r = run(
        Variant::one,
        [&](Console& c) {
            for (key = c.read_key(); key.empty(); key = c.read_key()) ++empty_reads;
        },
        "polls 3\nkey f1\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(empty_reads, 3);
    EXPECT_EQ(key, std::string("\0;", 2));
}

TEST(Headless, RandomGeneratorFromProgramStart) {
    float values[3]{};
    run(
        Variant::one,
        [&](Console& c) {
            for (float& v : values) v = c.random_number();
        },
        "");
    EXPECT_FLOAT_EQ(values[0], 0.96862006f);
    EXPECT_FLOAT_EQ(values[1], 0.20171141f);
    EXPECT_FLOAT_EQ(values[2], 0.51951597f);
}

TEST(Headless, PeekByteReadsTheBiosStandIn) {
    int model{}, ega{}, equipment{}, com1_low{}, com1_high{}, other{};
    RunResult r = run(Variant::one,
                      [&](Console& c) {
                          model = c.peek_byte(0xF000, 0xFFFE);
                          ega = c.peek_byte(0x40, 0x87);
                          equipment = c.peek_byte(0, 0x410);
                          com1_low = c.peek_byte(0x40, 0);
                          com1_high = c.peek_byte(0x40, 1);
                          other = c.peek_byte(0x1234, 0x10);
                          c.peek_byte(0x10000, 0);
                      },
                      "", {{"DOSTEN_BIOS", "model=FB,ega=9,equipment=41,com1=2F8"}});
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_EQ(model, 0xFB);
    EXPECT_EQ(ega, 0x09);
    EXPECT_EQ(equipment, 0x41);
    EXPECT_EQ(com1_low, 0xF8);
    EXPECT_EQ(com1_high, 0x02);
    EXPECT_EQ(other, 0);
}

TEST_F(DumpFolder, AudioToAWavFile) {
    std::filesystem::create_directories(m_folder);
    auto wav = m_folder / "out.wav";
    RunResult r = run(Variant::one, [](Console& c) { c.tone(440, 9); }, "",
                      {{"DOSTEN_AUDIO", "wav:" + wav.string()}});
    EXPECT_EQ(r.exit_code, 0) << r.error_output;
    std::string data = file_text(wav);
    ASSERT_GT(data.size(), 44u);
    EXPECT_EQ(data.substr(0, 4), "RIFF");
    EXPECT_EQ(data.substr(8, 4), "WAVE");
}

// The interpreter writes in light grey on black; the program's colours come back after it,
// for what the program writes next.
TEST(Headless, TheInterpretersColoursAreItsOwn) {
    const RunResult r = run(
        Variant::one,
        [](Console& c) {
            c.set_colors(14, 1);
            c.run_command("ver");
            c.print_text("X");
        },
        "");
    const testing::Snapshot& screen = r.final_screen;
    ASSERT_FALSE(screen.attributes.empty());
    const std::size_t columns = screen.text.front().size();
    bool saw_version = false;
    bool saw_program_text = false;
    for (std::size_t row = 0; row < screen.text.size(); ++row) {
        const std::string& line = screen.text[row];
        if (const std::size_t at = line.find("Version"); at != std::string::npos) {
            EXPECT_EQ(screen.attributes[row * columns + at], 0x07) << line;
            saw_version = true;
        }
        if (const std::size_t at = line.find('X');
            at != std::string::npos && line.find_first_not_of(' ') == at) {
            EXPECT_EQ(screen.attributes[row * columns + at], 0x1E) << line;
            saw_program_text = true;
        }
    }
    EXPECT_TRUE(saw_version);
    EXPECT_TRUE(saw_program_text);
}

TEST(Headless, SoundThatCannotBeWrittenIsReported) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
    RunResult r = run(Variant::one, [](Console& c) { c.tone(440, 90); }, "",
                      {{"DOSTEN_AUDIO", "wav:/dev/full"}});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.error_output, "headless_test: cannot write the sound to /dev/full\n");
}

// DOSTEN_SCRIPT names a file; its problems are reported with the file's name.
TEST_F(DumpFolder, ScriptFileFromTheSettings) {
    std::filesystem::create_directories(m_folder);
    auto script = m_folder / "keys.txt";
    std::string typed;
    struct Case {
        const char* contents;  // nullptr: no file
        int status;
        std::string error;
        const char* typed;
    };
    const Case cases[] = {
        {"# two keys\ntype ok\n", 0, "", "ok"},
        {"type ok\npolls x\n", 2,
         "script_file: " + script.string() + ":2: polls needs a whole number of 1 or more\n", ""},
        {nullptr, 2, "script_file: DOSTEN_SCRIPT: cannot read " + script.string() + "\n", ""},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(script);
        if (c.contents) std::ofstream(script) << c.contents;
        typed.clear();
        std::string errors;
        int status = -1;
        {
            detail::ErrorCapture capture(errors);
            status = run_program({"script_file", Variant::one},
                                 [&](Console& con) {
                                     for (;;) typed += con.wait_key();
                                 },
                                 {{"DOSTEN_SCRIPT", script.string()}});
        }
        EXPECT_EQ(status, c.status) << errors;
        EXPECT_EQ(errors, c.error);
        EXPECT_EQ(typed, c.typed);
    }
}

// With no display at all, a window run says how to run headless and ends with status 1.
TEST(Headless, NoDisplaySaysHowToRunHeadless) {
    const char* saved = std::getenv("SDL_VIDEODRIVER");
    std::string saved_value = saved ? saved : "";
    ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    std::string errors;
    int status = 0;
    {
        testing::RunResult ignored;
        status = run_program({"windowed", Variant::one}, [](Console&) { std::abort(); },
                             {{"DOSTEN_VIDEO", "window"}, {"DOSTEN_AUDIO", "off"}});
    }
    if (saved) ::setenv("SDL_VIDEODRIVER", saved_value.c_str(), 1);
    else ::unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace console
