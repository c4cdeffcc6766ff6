// The browser module: every program of the suite, started by name from the page
// (page/dosten.js), one at a time.
#include "replay.h"

#include <console/program.h>
#include <console/window_keys.h>
#include <dosten/platform/settings_file.h>
#include <suite/console_info.h>
#include <suite/program_runs.h>
#include <suite/programs.h>

#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// The utilities read their settings where a program on the host finds them: the environment.
int run_utility(const suite::ProgramRun& program, const console::SettingsMap& settings) {
    for (const auto& [name, value] : settings) setenv(name.c_str(), value.c_str(), 1);
    const int status = program.utility();
    for (const auto& [name, value] : settings) unsetenv(name.c_str());
    return status;
}

// A JSON string: the text in quotes, with what JSON cannot hold as it is escaped.
std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (static_cast<unsigned char>(ch) < 0x20) {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(ch));
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// The browser's file system starts with a umask of 0777, which it never applies to the
// files it makes; the programs reckon with the usual one when they give a file its mode.
void use_the_usual_umask() { ::umask(022); }

}  // namespace

extern "C" {

// The menu: one line a program, in the menu's order: its name, its line of description and
// its keys ("term: text" joined by " · "), tab-separated.
EMSCRIPTEN_KEEPALIVE const char* dosten_menu() {
    static const std::string menu = [] {
        std::string lines;
        for (const suite::Program& program : suite::menu_programs()) {
            std::string keys;
            for (const suite::Item& key : program.keys) {
                if (!keys.empty()) keys += " \u00b7 ";
                keys += std::string(key.term) + ": " + std::string(key.text);
            }
            lines += std::string(program.name) + "\t" + std::string(program.summary) + "\t" + keys +
                     "\n";
        }
        return lines;
    }();
    return menu.c_str();
}

// The window's keys as the module binds them, in the table's order, as JSON: an array of
// {"action": its name, "keys": "Alt+Enter, F11", "meaning": what it does in the page}.
EMSCRIPTEN_KEEPALIVE const char* dosten_window_keys() {
    static const std::string keys = [] {
        std::string out = "[";
        for (const console::WindowKey& key : console::kWindowKeys) {
            if (out.size() > 1) out += ",";
            out += "{\"action\":" + json_string(key.name) + ",\"keys\":" + json_string(key.keys) +
                   ",\"meaning\":" + json_string(suite::page_meaning(key)) + "}";
        }
        return out + "]";
    }();
    return keys.c_str();
}

// Runs the program with the settings (the lines of a settings file: NAME=VALUE) and returns
// its exit status; 2, with the reason on standard error, for an unknown name or malformed
// settings. The saved moments (Ctrl+F2) go under state_folder: beside the kept drives, or,
// for a run on drives of its own, a folder of that run's that is never kept.
EMSCRIPTEN_KEEPALIVE int dosten_run(const char* name, const char* settings_text,
                                    const char* state_folder) {
    use_the_usual_umask();
    const suite::ProgramRun* program = suite::find_program_run(name);
    if (!program) {
        std::fprintf(stderr, "no program is called \"%s\"\n", name);
        return 2;
    }
    const auto settings = dosten::platform::parse_settings_file(settings_text, "the address");
    if (!settings) {
        std::fprintf(stderr, "%s\n", settings.error().c_str());
        return 2;
    }
    if (program->utility) return run_utility(*program, *settings);
    setenv("XDG_STATE_HOME", state_folder, 1);
    const suite::ConsoleInfo info(program->name, suite::page_keys());
    return console::run_program(info.info(), program->program, *settings);
}

// Writes the painter's picture file as a PNG file, as painter-replay does; its status, with
// the reason on standard error.
EMSCRIPTEN_KEEPALIVE int dosten_replay(const char* picture_path, const char* png_path) {
    use_the_usual_umask();
    std::ifstream file(picture_path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", picture_path);
        return 1;
    }
    const painter::ReplayDone replayed = painter::replay_to_png(file, png_path, false);
    if (replayed) return 0;
    std::fprintf(stderr, "%s: %s\n", picture_path, replayed.error().c_str());
    return replayed.failure().status;
}

}  // extern "C"
