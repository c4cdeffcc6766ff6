// Replay files: written and read back, refused when damaged, cut short or not ours; and a
// run recorded, then played back, on a small program of the console's own.
#include <console/testing.h>

#include "backend/backend.h"
#include "scripted/replay_record.h"
#include "system/errors.h"
#include "system/runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using console::detail::parse_replay;
using console::detail::ReplayEvent;
using console::detail::ReplayRecord;
using Kind = ReplayEvent::Kind;

ReplayRecord sample_record() {
    return {
        .program = "worm",
        .variant = 1,
        .settings = {{"DOSTEN_CLOCK", "2024-01-02 03:04:05"}, {"DOSTEN_PACE", "1"}},
        .events = {{.point = 3, .kind = Kind::key, .text = " "},
                   {.point = 3, .kind = Kind::clock, .number = 123456789012},
                   {.point = 90, .kind = Kind::key, .text = std::string("\0H", 2)},
                   {.point = 91, .kind = Kind::snap, .text = "mid game"},
                   {.point = 95, .kind = Kind::file_failure, .text = "No space left", .number = 61},
                   {.point = 97, .kind = Kind::close},
                   {.point = 97, .kind = Kind::break_key}},
        .end_point = 98};
}

TEST(ReplayFile, ReadsBackWhatItWrote) {
    const ReplayRecord record = sample_record();
    const auto read = parse_replay(console::detail::replay_text(record));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, record);
}

TEST(ReplayFile, IsSmallPlainText) {
    const std::string text = console::detail::replay_text(sample_record());
    EXPECT_EQ(text.substr(0, 16), "dosten-replay 1\n");
    EXPECT_NE(text.find("\n0 t 123456789012\n"), std::string::npos);  // deltas of points
    EXPECT_NE(text.find("\n87 k 0048\n"), std::string::npos);
    EXPECT_NE(text.find("\nend 1\n"), std::string::npos);
}

// Each refusal says what is wrong, with the line where it is.
TEST(ReplayFile, RefusesWhatIsNoWholeReplayOfOurs) {
    const std::string good = console::detail::replay_text(sample_record());
    auto replaced = [&](std::string_view from, std::string_view to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        std::string name;
        std::string text;
        std::string says;
    } cases[] = {
        {"empty", "", "line 1: this is no dosten replay"},
        {"another file", "P3\n1 1\n", "line 1: this is no dosten replay"},
        {"newer", replaced("dosten-replay 1", "dosten-replay 2"), "version 2"},
        {"a byte changed", replaced("mid game", "mid gamE"), "damaged (checksum)"},
        {"cut in a line", good.substr(0, good.size() - 5), "cut short"},
        {"cut after the end", good.substr(0, good.find("sum ")), "cut short: no checksum"},
        {"cut before the end", good.substr(0, good.find("end ")), "cut short: no end line"},
        {"unknown event", replaced("1 s mid game", "1 z mid game"), "line 8: no such event"},
        {"bad key", replaced("0048", "00481"), "a key is one or two hex bytes"},
        {"no variant", replaced("program worm 1", "program worm"), "line 2"},
        {"foreign setting", replaced("set DOSTEN_PACE=1", "set DOSTEN_DRIVE_C=/"),
         "one of the replay's settings"},
        {"text after it", good + "more\n", "text after the checksum"},
        {"points overflow", replaced("87 k", "18446744073709551615 k"), "points since"},
    };
    for (const auto& c : cases) {
        const auto read = parse_replay(c.text);
        ASSERT_FALSE(read) << c.name;
        EXPECT_NE(read.error().find(c.says), std::string::npos) << c.name << ": " << read.error();
    }
}

// A program that reads the keyboard, the clock and writes a file: the kinds of point a
// replay carries.
void counter(console::Console& c) {
    c.seed_random(c.timer_seconds());
    const auto file = c.open_output("out.txt");
    int presses = 0;
    for (;;) {
        const std::string key = c.read_key();
        if (key == "q") break;
        if (!key.empty()) {
            c.print_text(key + std::to_string(++presses) + " ");
            c.write_line(file, key);
        }
        c.pause(std::chrono::milliseconds(10));
    }
    c.print_number(c.random_number());
    c.print_text(c.time_text());
    c.write_line(file, "done");
}

constexpr console::ProgramInfo kCounter{"counter", console::Variant::two};

std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct Scratch {
    Scratch() {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~Scratch() { std::filesystem::remove_all(path); }
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("replay-tests-" + std::to_string(::getpid()));
};

int run(const console::SettingsMap& settings, const std::string& script, std::string& errors) {
    console::detail::ErrorCapture capture(errors);
    return console::detail::run_program(kCounter, counter, settings, {.script_text = script});
}

// Recorded on the real clock, played back on the virtual one: the same screen at the end,
// the clock the program read included, and no file written again.
TEST(Replay, PlaysBackTheRecordedRunAndRecordsItAgainAsItWas) {
    Scratch scratch;
    const auto& at = scratch.path;
    std::string errors;
    const console::SettingsMap recording{{"DOSTEN_VIDEO", "headless"},
                                         {"DOSTEN_SPEED", "real"},
                                         {"DOSTEN_AUDIO", "off"},
                                         {"DOSTEN_RECORD", (at / "one.replay").string()},
                                         {"DOSTEN_DUMP", (at / "one").string()}};
    const auto start = std::filesystem::current_path();
    std::filesystem::current_path(at);
    ASSERT_EQ(run(recording, "type ab\npolls 3\nsnap middle\ntype cq\n", errors), 0) << errors;
    ASSERT_EQ(read_all(at / "out.txt"), "a\r\nb\r\nc\r\ndone\r\n");
    std::filesystem::remove(at / "out.txt");
    const console::SettingsMap playing{{"DOSTEN_VIDEO", "headless"},
                                       {"DOSTEN_AUDIO", "off"},
                                       {"DOSTEN_REPLAY", (at / "one.replay").string()},
                                       {"DOSTEN_RECORD", (at / "two.replay").string()},
                                       {"DOSTEN_DUMP", (at / "two").string()}};
    ASSERT_EQ(run(playing, "", errors), 0) << errors;
    std::filesystem::current_path(start);

    EXPECT_FALSE(std::filesystem::exists(at / "out.txt"));
    for (const char* name : {"final.txt", "final.png", "middle.txt", "middle.png", "sound.log"})
        EXPECT_EQ(read_all(at / "one" / name), read_all(at / "two" / name)) << name;
    EXPECT_NE(read_all(at / "one" / "final.txt").find("a1 b2 c3 "), std::string::npos);
    EXPECT_EQ(read_all(at / "one.replay"), read_all(at / "two.replay"));
}

// The time the program reads is the recorded one: a record whose clock reads are an hour
// later shows a time an hour later.
TEST(Replay, GivesTheProgramTheRecordedClock) {
    Scratch scratch;
    const auto& at = scratch.path;
    std::string errors;
    const auto start = std::filesystem::current_path();
    std::filesystem::current_path(at);
    ASSERT_EQ(run({{"DOSTEN_VIDEO", "headless"},
                   {"DOSTEN_CLOCK", "2024-01-02 03:04:05"},
                   {"DOSTEN_RECORD", (at / "one.replay").string()}},
                  "type q\n", errors),
              0)
        << errors;
    auto record = parse_replay(read_all(at / "one.replay"));
    ASSERT_TRUE(record) << record.error();
    int reads = 0;
    for (ReplayEvent& event : record->events) {
        if (event.kind != Kind::clock) continue;
        event.number += std::chrono::nanoseconds(std::chrono::hours(1)).count();
        ++reads;
    }
    EXPECT_EQ(reads, 2);  // the seed's and time_text's
    const dosten::Done written =
        console::detail::write_replay_file((at / "later.replay").string(), *record);
    ASSERT_TRUE(written) << written.error();
    ASSERT_EQ(run({{"DOSTEN_VIDEO", "headless"},
                   {"DOSTEN_REPLAY", (at / "later.replay").string()},
                   {"DOSTEN_DUMP", (at / "later").string()}},
                  "", errors),
              0)
        << errors;
    std::filesystem::current_path(start);
    EXPECT_NE(read_all(at / "later" / "final.txt").find("04:04:05"), std::string::npos);
}

TEST(Replay, AFileOfAnotherProgramOrNoneIsRefusedBeforeTheStart) {
    Scratch scratch;
    ReplayRecord other = sample_record();
    ASSERT_TRUE(console::detail::write_replay_file((scratch.path / "worm.replay").string(), other));
    for (const auto& [file, says] :
         {std::pair{scratch.path / "worm.replay", "a replay of worm (variant 1), not of this"},
          std::pair{scratch.path / "missing.replay", "cannot open it"},
          std::pair{scratch.path, "not a regular file"}}) {
        std::string errors;
        EXPECT_EQ(run({{"DOSTEN_VIDEO", "headless"}, {"DOSTEN_REPLAY", file.string()}}, "", errors),
                  2);
        EXPECT_NE(errors.find("counter: DOSTEN_REPLAY: " + file.string() + ": " + says),
                  std::string::npos)
            << errors;
    }
}

// Commands act on the host's files: a replay ends before it would run one again.
TEST(Replay, EndsBeforeACommandWouldRunAgain) {
    Scratch scratch;
    const auto file = (scratch.path / "dir.replay").string();
    const console::ProgramInfo info{"shell", console::Variant::one};
    auto shell = [&](console::Console& c) {
        c.wait_key();
        c.run_command("md made");
    };
    std::string errors;
    console::detail::ErrorCapture capture(errors);
    const console::SettingsMap settings{{"DOSTEN_VIDEO", "headless"},
                                        {"DOSTEN_DRIVE_C", scratch.path.string()}};
    auto with = [&](const char* name, const std::string& value) {
        auto more = settings;
        more[name] = value;
        return more;
    };
    ASSERT_EQ(console::detail::run_program(info, shell, with("DOSTEN_RECORD", file),
                                           {.script_text = "type x\n"}),
              0);
    ASSERT_TRUE(std::filesystem::is_directory(scratch.path / "made"));
    std::filesystem::remove(scratch.path / "made");
    EXPECT_EQ(console::detail::run_program(info, shell, with("DOSTEN_REPLAY", file), {}), 2);
    EXPECT_FALSE(std::filesystem::exists(scratch.path / "made"));
    EXPECT_NE(errors.find("shell: a replay does not run commands again"), std::string::npos)
        << errors;
}

// The window's keys at given polls of a headless run (on the virtual clock the polls fall
// where they fell before): Ctrl+F2 and the slot's digit, Ctrl+F3, Ctrl+Backspace.
class KeysAtPolls : public console::detail::Backend {
public:
    using Events = std::map<int, std::vector<console::detail::InputEvent>>;
    explicit KeysAtPolls(Events events) : m_events(std::move(events)) {}
    std::vector<console::detail::InputEvent> pump() override {
        const auto due = m_events.find(++m_pumps);
        return due == m_events.end() ? std::vector<console::detail::InputEvent>{} : due->second;
    }
    void wait_events(std::chrono::steady_clock::time_point until) override {
        std::this_thread::sleep_until(std::min(until, std::chrono::steady_clock::now() + 10ms));
    }
    void present(const console::detail::Picture&) override {}
    bool start_audio(console::detail::AudioSource&) override { return false; }
    void stop_audio() override {}

private:
    Events m_events;
    int m_pumps = 0;
};

using console::detail::Hotkey;
using console::detail::InputEvent;

// The final screen of the counter run headless on the virtual clock with the window's keys
// given at those polls.
std::string final_screen(const Scratch& scratch, const std::string& script,
                         KeysAtPolls::Events keys) {
    static int runs = 0;
    const auto dump = scratch.path / ("run" + std::to_string(++runs));
    std::string errors;
    console::detail::ErrorCapture capture(errors);
    const int status = console::detail::run_program(
        kCounter, counter,
        {{"DOSTEN_VIDEO", "headless"},
         {"DOSTEN_CLOCK", "2024-01-02 03:04:05"},
         {"DOSTEN_DUMP", dump.string()}},
        {.script_text = script,
         .backend = [&] { return std::make_unique<KeysAtPolls>(std::move(keys)); }});
    EXPECT_EQ(status, 0) << errors;
    return read_all(dump / "final.txt");
}

class SavedMoments : public ::testing::Test {
protected:
    void SetUp() override {
        const char* state = std::getenv("XDG_STATE_HOME");
        if (state) m_state = state;
        ::setenv("XDG_STATE_HOME", (m_scratch.path / "state").c_str(), 1);
        std::filesystem::current_path(m_scratch.path);
    }
    void TearDown() override {
        std::filesystem::current_path(m_start);
        if (m_state) {
            ::setenv("XDG_STATE_HOME", m_state->c_str(), 1);
        } else {
            ::unsetenv("XDG_STATE_HOME");
        }
    }
    Scratch m_scratch;
    std::filesystem::path m_start = std::filesystem::current_path();
    std::optional<std::string> m_state;
};

// Saved after "ab" (three polls a pass of the counter's loop, a fourth for each key's line:
// poll 20 falls among the empty reads), the moment loaded at the first poll of a new run goes on
// with "cq" to the screen the whole run ends with.
TEST_F(SavedMoments, AMomentLoadedInANewRunGoesOnAsTheWholeRunDid) {
    const std::string whole = final_screen(m_scratch, "type ab\npolls 40\ntype cq\n", {});
    ASSERT_NE(whole.find("a1 b2 c3 "), std::string::npos) << whole;
    const auto save = KeysAtPolls::Events{
        {20, {InputEvent::window_key(Hotkey::save_moment), InputEvent::key("4")}}};
    EXPECT_EQ(final_screen(m_scratch, "type ab\npolls 40\ntype cq\n", save), whole);
    const auto slot = m_scratch.path / "state" / "dosten" / "saves" / "counter" / "4.replay";
    ASSERT_TRUE(std::filesystem::is_regular_file(slot));

    const auto load = KeysAtPolls::Events{
        {1, {InputEvent::window_key(Hotkey::load_moment), InputEvent::key("4")}}};
    std::filesystem::remove("out.txt");
    EXPECT_EQ(final_screen(m_scratch, "type cq\n", load), whole);
    // The file the program had open at the moment has what it wrote until then, and on.
    EXPECT_EQ(read_all("out.txt"), "a\r\nb\r\nc\r\ndone\r\n");
    // Any other key than a digit takes the latest save.
    const auto latest = KeysAtPolls::Events{
        {1, {InputEvent::window_key(Hotkey::load_moment), InputEvent::key("x")}}};
    EXPECT_EQ(final_screen(m_scratch, "type cq\n", latest), whole);
}

// Ctrl+Backspace three seconds after "b" (a hundred passes of 10 ms a second) goes back to
// before it; the new run's key script starts again, so "a" comes twice.
TEST_F(SavedMoments, RewindGoesBackFiveSecondsOfPlay) {
    const std::string script = "type a\npolls 700\ntype b\npolls 300\ntype cq\n";
    EXPECT_NE(final_screen(m_scratch, script, {}).find("a1 b2 c3 "), std::string::npos);
    const int after_b = 3 * (1 + 700 + 1 + 300);
    const auto rewind = KeysAtPolls::Events{{after_b, {InputEvent::window_key(Hotkey::rewind)}}};
    const std::string rewound = final_screen(m_scratch, script, rewind);
    EXPECT_NE(rewound.find("a1 a2 b3 c4 "), std::string::npos) << rewound;
}

// The notes the window would show, kept.
class NotedKeysAtPolls final : public KeysAtPolls {
public:
    NotedKeysAtPolls(Events events, std::vector<std::string>& notes)
        : KeysAtPolls(std::move(events)), m_notes(notes) {}
    void show_note(const std::string& note, bool) override { m_notes.push_back(note); }

private:
    std::vector<std::string>& m_notes;
};

// The volume and the mute the user set with the window's keys are theirs, not the moment's: a
// moment loaded keeps them (the volume as the window remembers it at the end, the mute as
// Ctrl+F7 then gives the sound back).
TEST_F(SavedMoments, ALoadedMomentKeepsTheVolumeAndMuteTheUserSet) {
    const auto window = m_scratch.path / "window";
    const auto keys = KeysAtPolls::Events{
        {2, {InputEvent::window_key(Hotkey::volume_up)}},
        {3, {InputEvent::window_key(Hotkey::volume_up)}},
        {4, {InputEvent::window_key(Hotkey::toggle_mute)}},
        {20, {InputEvent::window_key(Hotkey::save_moment), InputEvent::key("4")}},
        {25, {InputEvent::window_key(Hotkey::load_moment), InputEvent::key("4")}},
        {45, {InputEvent::window_key(Hotkey::toggle_mute)}}};
    std::vector<std::string> notes;
    std::string errors;
    console::detail::ErrorCapture capture(errors);
    const int status = console::detail::run_program(
        kCounter, counter,
        {{"DOSTEN_VIDEO", "window"},
         {"DOSTEN_SPEED", "turbo"},
         {"DOSTEN_CLOCK", "2024-01-02 03:04:05"}},
        {.script_text = "type ab\npolls 40\ntype cq\n", .window_memory = window, .backend = [&] {
             return std::make_unique<NotedKeysAtPolls>(keys, notes);
         }});
    ASSERT_EQ(status, 0) << errors;
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), "(sound on)");
    EXPECT_NE(read_all(window).find("DOSTEN_VOLUME=70\n"), std::string::npos) << read_all(window);
}

// A replay does not run commands again, so a moment after the program's first command is not
// saved and not gone back to: each key says so and the program goes on (where the save was
// kept and the rewind's new run ended at the command with status 2).
TEST_F(SavedMoments, NoMomentAfterACommandIsKeptOrGoneBackTo) {
    const console::ProgramInfo info{"shell", console::Variant::one};
    auto shell = [](console::Console& c) {
        c.wait_key();
        c.run_command("md made");
        while (c.read_key() != "q") c.pause(10ms);
    };
    // Ctrl+F2 soon after the command, Ctrl+Backspace some eight seconds after it.
    const auto keys = KeysAtPolls::Events{
        {30, {InputEvent::window_key(Hotkey::save_moment), InputEvent::key("4")}},
        {2400, {InputEvent::window_key(Hotkey::rewind)}}};
    std::vector<std::string> notes;
    std::string errors;
    console::detail::ErrorCapture capture(errors);
    const int status = console::detail::run_program(
        info, shell, {{"DOSTEN_VIDEO", "headless"}, {"DOSTEN_DRIVE_C", m_scratch.path.string()}},
        {.script_text = "type x\npolls 1000\ntype q\n",
         .backend = [&] { return std::make_unique<NotedKeysAtPolls>(keys, notes); }});
    EXPECT_EQ(status, 0) << errors;
    const std::string why = "the program ran a command, which no moment runs again)";
    EXPECT_NE(std::find(notes.begin(), notes.end(), "(not saved: " + why), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), "(no going back: " + why), notes.end());
    EXPECT_FALSE(std::filesystem::exists(m_scratch.path / "state" / "dosten" / "saves" / "shell"));
}

// In a window without a key script a program waiting for a key sleeps until one comes; while
// a replay plays it reads on, so that the replay's next key, due at a later read, comes.
TEST(Replay, PlaysBackInAWindowAtThePaceOfItsReads) {
    Scratch scratch;
    const auto file = (scratch.path / "keys.replay").string();
    const console::ProgramInfo info{"two_keys", console::Variant::one};
    auto two_keys = [](console::Console& c) {
        const std::string first = c.wait_key();
        c.print_text(first + c.wait_key());
    };
    std::string errors;
    console::detail::ErrorCapture capture(errors);
    ASSERT_EQ(console::detail::run_program(info, two_keys,
                                           {{"DOSTEN_VIDEO", "headless"}, {"DOSTEN_RECORD", file}},
                                           {.script_text = "polls 3\ntype x\npolls 2\ntype y\n"}),
              0);
    const auto dump = scratch.path / "window";
    EXPECT_EQ(
        console::detail::run_program(
            info, two_keys,
            {{"DOSTEN_VIDEO", "window"}, {"DOSTEN_REPLAY", file}, {"DOSTEN_DUMP", dump.string()}},
            {.backend = [] { return std::make_unique<KeysAtPolls>(KeysAtPolls::Events{}); }}),
        0)
        << errors;
    EXPECT_EQ(read_all(dump / "final.txt").substr(0, 2), "xy");

    // A key of the user's during the playback takes over: the replay's keys go, the user's
    // count, and the run records them from there.
    const auto taken_over = scratch.path / "taken-over";
    const auto recorded = (scratch.path / "taken-over.replay").string();
    EXPECT_EQ(console::detail::run_program(
                  info, two_keys,
                  {{"DOSTEN_VIDEO", "window"},
                   {"DOSTEN_REPLAY", file},
                   {"DOSTEN_RECORD", recorded},
                   {"DOSTEN_DUMP", taken_over.string()}},
                  {.backend =
                       [] {
                           return std::make_unique<KeysAtPolls>(KeysAtPolls::Events{
                               {1, {InputEvent::key("z")}}, {3, {InputEvent::key("w")}}});
                       }}),
              0)
        << errors;
    EXPECT_EQ(read_all(taken_over / "final.txt").substr(0, 2), "zw");
    auto record = parse_replay(read_all(recorded));
    ASSERT_TRUE(record) << record.error();
    ASSERT_EQ(record->events.size(), 2u);
    EXPECT_EQ(record->events[0].text, "z");
    EXPECT_EQ(record->events[1].text, "w");
}

TEST(Replay, IsNotWrittenOverWhatIsNoRegularFile) {
    Scratch scratch;
    std::filesystem::create_directory(scratch.path / "folder");
    const dosten::Done written =
        console::detail::write_replay_file((scratch.path / "folder").string(), sample_record());
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("not a regular file"), std::string::npos) << written.error();
    EXPECT_TRUE(std::filesystem::is_directory(scratch.path / "folder"));
}

}  // namespace
