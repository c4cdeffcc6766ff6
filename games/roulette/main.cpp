#include "roulette.h"

#include <console/program.h>
#include <suite/command_line.h>

int main(int argc, char** argv) {
    if (const auto answered = suite::answer_arguments("roulette", argc, argv)) return *answered;
    return console::run_main({"roulette", console::Variant::one}, roulette::run);
}
