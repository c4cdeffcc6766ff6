// The window as the user left it: the file read forgivingly, the settings winning over it,
// and only what the user changed written back, whole or not at all.
#include "session/window_memory.h"

#include "child_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace console::detail {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::ScratchFolder;
using test_support::write_file;

// Saved files are compared byte for byte with this line in front, so its wording has to match the
// writer's exactly. The reader has to skip it as a comment.
constexpr const char* kHeader =
    "# The window as it was left, kept by the dosten programs at their end.\n";

// Two kinds of damage are told apart. A bad value costs only its own entry, but a line that is no
// setting at all empties the whole result, even after a good volume line. Names other than the
// three remembered ones are dropped, so this file cannot choose a drive or the video output.
TEST(WindowMemory, FileIsReadForgivingly) {
    // clang-format off
    const struct {
        const char* name;
        // The binary row passes its length, 16, because a string built from the bare literal would
        // end at the first zero byte.
        std::string contents;
        SettingsMap expected;
    } cases[] = {
        {"all three", std::string(kHeader) + "DOSTEN_WINDOW_SIZE=800x600\nDOSTEN_FULLSCREEN=1\nDOSTEN_VOLUME=70\n",
         {{"DOSTEN_WINDOW_SIZE", "800x600"}, {"DOSTEN_FULLSCREEN", "1"}, {"DOSTEN_VOLUME", "70"}}},
        {"a bad value", "DOSTEN_WINDOW_SIZE=huge\nDOSTEN_VOLUME=70\nDOSTEN_FULLSCREEN=2\n", {{"DOSTEN_VOLUME", "70"}}},
        {"other settings", "DOSTEN_VIDEO=headless\nDOSTEN_DRIVE_C=/\nDOSTEN_VOLUME=5\n", {{"DOSTEN_VOLUME", "5"}}},
        {"an empty value", "DOSTEN_VOLUME=\n", {}},
        {"no settings file", "DOSTEN_VOLUME=70\nthis is not a setting\n", {}},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), {}},
        {"too large", "DOSTEN_VOLUME=70\n" + std::string(8192, '#') + "\n", {}},
        {"empty", "", {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        ScratchFolder folder;
        write_file(folder.path() / "window", c.contents);
        EXPECT_EQ(read_window_memory(folder.path() / "window"), c.expected) << c.name;
    }
}

TEST(WindowMemory, NoFileOrAFolderGivesNothing) {
    ScratchFolder folder;
    EXPECT_EQ(read_window_memory(folder.path() / "window"), SettingsMap{});
    // The same path now names a folder. On some systems a folder can be opened like a file and
    // fails only when read, so this is a separate case from the missing file.
    fs::create_directory(folder.path() / "window");
    EXPECT_EQ(read_window_memory(folder.path() / "window"), SettingsMap{});
}

TEST(WindowMemory, SettingsGivenWinOverTheMemory) {
    const SettingsMap remembered = {{"DOSTEN_WINDOW_SIZE", "800x600"}, {"DOSTEN_VOLUME", "70"}};
    // The empty volume counts as not given, so the remembered 70 fills it; the scale has no
    // remembered value and passes through.
    const SettingsMap given = {
        {"DOSTEN_WINDOW_SIZE", "1280x960"}, {"DOSTEN_VOLUME", ""}, {"DOSTEN_SCALE", "integer"}};
    EXPECT_EQ(with_window_memory(given, remembered),
              (SettingsMap{{"DOSTEN_WINDOW_SIZE", "1280x960"},
                           {"DOSTEN_VOLUME", "70"},
                           {"DOSTEN_SCALE", "integer"}}));
}

// Only what changed during the run is written over the memory; what the settings set and the
// user left alone does not replace it.
TEST(WindowMemory, WhatTheUserChangedIsWritten) {
    const WindowMemory windowed{WindowShape{1280, 960, false}, 50};
    const WindowMemory full{WindowShape{1280, 960, true}, 50};
    // clang-format off
    const struct {
        const char* name;
        SettingsMap remembered;
        WindowMemory start;
        WindowMemory end;
        // Compared as exact text, so the order of the lines counts too: size, full screen, volume.
        std::optional<std::string> written;  // nothing: no file
    } cases[] = {
        {"nothing changed", {}, windowed, windowed, std::nullopt},
        {"the settings' full screen left alone", {{"DOSTEN_FULLSCREEN", "0"}}, full, full, std::nullopt},
        {"resized", {}, windowed, {WindowShape{800, 600, false}, 50}, "DOSTEN_WINDOW_SIZE=800x600\n"},
        {"full screen and louder",
         {{"DOSTEN_WINDOW_SIZE", "1024x768"}},
         windowed,
         {WindowShape{1280, 960, true}, 60},
         "DOSTEN_WINDOW_SIZE=1024x768\nDOSTEN_FULLSCREEN=1\nDOSTEN_VOLUME=60\n"},
        {"back out of full screen", {{"DOSTEN_FULLSCREEN", "1"}}, full, windowed, "DOSTEN_FULLSCREEN=0\n"},
        {"silent", {{"DOSTEN_VOLUME", "50"}}, windowed, {WindowShape{1280, 960, false}, 0}, "DOSTEN_VOLUME=0\n"},
        {"made smaller than a setting may be", {}, windowed, {WindowShape{100, 50, false}, 50}, std::nullopt},
    };
    // clang-format on
    for (const auto& c : cases) {
        ScratchFolder folder;
        // Neither folder above the file is made here, so saving has to create both.
        const fs::path file = folder.path() / "state" / "dosten" / "window";
        // Having nothing to write is a success as well, as is a size too small to be a valid
        // setting: 100x50 leaves no file and no error.
        EXPECT_TRUE(save_window_memory(file, c.remembered, c.start, c.end)) << c.name;
        if (c.written) {
            EXPECT_EQ(read_file(file), kHeader + *c.written) << c.name;
        } else {
            EXPECT_FALSE(fs::exists(file)) << c.name;
        }
        if (fs::exists(file)) {
            // Nothing but the file is left in its folder.
            EXPECT_EQ(
                std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
                1)
                << c.name;
        }
    }
}

TEST(WindowMemory, ReplacesTheOldFile) {
    ScratchFolder folder;
    const fs::path file = folder.path() / "window";
    write_file(file, "DOSTEN_VOLUME=20\nDOSTEN_FULLSCREEN=1\n");
    const WindowMemory start{WindowShape{640, 480, false}, 20};
    // The old file is read as an argument, so its contents are in memory before the call replaces
    // it. Full screen stays 1 although both shapes are windowed, because only the volume changed,
    // from 20 to 30.
    ASSERT_TRUE(save_window_memory(file, read_window_memory(file), start,
                                   {WindowShape{640, 480, false}, 30}));
    EXPECT_EQ(read_window_memory(file),
              (SettingsMap{{"DOSTEN_FULLSCREEN", "1"}, {"DOSTEN_VOLUME", "30"}}));
}

TEST(WindowMemory, UnwritablePlaceIsReported) {
    ScratchFolder folder;
    // A plain file stands where a folder is needed, so the folders below it cannot be created.
    write_file(folder.path() / "state", "not a folder");
    const fs::path file = folder.path() / "state" / "dosten" / "window";
    // The volume has to differ between start and end; with no change nothing would be written and
    // the call would succeed.
    const dosten::Done saved = save_window_memory(file, {}, {WindowShape{640, 480, false}, 50},
                                                  {WindowShape{640, 480, false}, 90});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "cannot keep the window as it was left in " + file.string());
}

}  // namespace
}  // namespace console::detail
