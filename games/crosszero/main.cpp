#include "crosszero.h"

#include <console/program.h>
#include <suite/command_line.h>

int main(int argc, char** argv) {
    if (const auto answered = suite::answer_arguments("crosszero", argc, argv)) return *answered;
    return console::run_main({"crosszero", console::Variant::one}, crosszero::run);
}
