#include "crosszero.h"

#include <console/program.h>
#include <suite/command_line.h>
#include <suite/console_info.h>

int main(int argc, char** argv) {
    if (const auto answered = suite::answer_arguments("crosszero", argc, argv)) return *answered;
    const suite::ConsoleInfo program("crosszero", console::Variant::one);
    return console::run_main(program.info(), crosszero::run);
}
