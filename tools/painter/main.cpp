#include "painter.h"

#include <console/program.h>
#include <suite/command_line.h>

int main(int argc, char** argv) {
    if (const auto answered = suite::answer_arguments("painter", argc, argv)) return *answered;
    return console::run_main({"painter", console::Variant::one}, painter::run);
}
