#include "worm.h"

#include <console/program.h>
#include <suite/command_line.h>

int main(int argc, char** argv) {
    if (const auto answered = suite::answer_arguments("worm", argc, argv)) return *answered;
    return console::run_main({"worm", console::Variant::one}, worm::run);
}
