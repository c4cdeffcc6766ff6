#include "levels.h"

#include <console/program.h>
#include <suite/command_line.h>

int main(int argc, char** argv) {
    if (const auto answered = suite::answer_arguments("levels", argc, argv)) return *answered;
    return console::run_main({"levels", console::Variant::one}, levels::run);
}
