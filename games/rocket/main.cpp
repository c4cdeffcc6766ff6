#include "rocket.h"

#include <console/program.h>
#include <suite/command_line.h>
#include <suite/console_info.h>

int main(int argc, char** argv) {
    if (const auto answered = suite::answer_arguments("rocket", argc, argv)) return *answered;
    const suite::ConsoleInfo program("rocket", console::Variant::two);
    return console::run_main(program.info(), rocket::run);
}
