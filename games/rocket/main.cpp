#include "rocket.h"

#include <console/program.h>
#include <suite/command_line.h>

int main(int argc, char** argv) {
    if (const auto answered = suite::answer_arguments("rocket", argc, argv)) return *answered;
    return console::run_main({"rocket", console::Variant::two}, rocket::run);
}
