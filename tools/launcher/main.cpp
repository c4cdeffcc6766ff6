// dosten: the menu; dosten NAME [ARGS]: runs program NAME; dosten --config: writes the
// documented settings file if missing; dosten --list: the programs and their descriptions on
// standard output. Headless, the
// menu writes the chosen name on standard output instead of running it.
#include "launcher.h"

#include <console/program.h>
#include <suite/command_line.h>
#include <suite/console_info.h>

#include <iostream>
#include <string_view>

namespace {

int list_programs() {
    for (const launcher::Entry& entry : launcher::entries())
        std::cout << "  " << entry.name << std::string(12 - entry.name.size(), ' ') << entry.summary
                  << '\n';
    return 0;
}

int show_menu() {
    const std::filesystem::path folder = launcher::program_folder();
    const auto settings = console::settings_from_environment("dosten");
    if (!settings) return 2;
    const bool headless = launcher::runs_headless(*settings);
    launcher::MenuState state;
    const suite::ConsoleInfo menu("dosten");
    for (;;) {
        const int status =
            console::run_main(menu.info(), [&](console::Console& c) { launcher::run(c, state); });
        if (status != 0 || !state.run_chosen) return status;
        const launcher::Entry& entry = launcher::entries()[state.selected];
        if (headless) {
            std::cout << entry.name << '\n';
            return 0;
        }
        state.status = launcher::status_after(entry, launcher::run_and_wait(folder, entry));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2) {
        const suite::Program* program = suite::find_program(argv[1]);
        if (program != nullptr && program->kind != suite::Kind::menu)
            return launcher::run_in_place(launcher::program_folder(), argv + 1);
    }
    if (const auto answered = suite::answer_arguments("dosten", argc, argv, true)) return *answered;
    if (argc == 1) return show_menu();
    const std::string_view option = argv[1];
    if (argc == 2 && option == "--config") return console::write_settings_file();
    if (argc == 2 && option == "--list") return list_programs();
    const bool first_known = option == "--config" || option == "--list";
    std::cerr << suite::usage_line(*suite::find_program("dosten"), argv[first_known ? 2 : 1]);
    return 2;
}
