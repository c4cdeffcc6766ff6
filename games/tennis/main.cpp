#include "tennis.h"

#include <console/program.h>
#include <suite/command_line.h>

int main(int argc, char** argv) {
    if (const auto answered = suite::answer_arguments("tennis", argc, argv)) return *answered;
    return console::run_main({"tennis", console::Variant::two}, tennis::run);
}
