#include "lister.h"

#include <console/program.h>
#include <suite/command_line.h>

int main(int argc, char** argv) {
    if (const auto answered = suite::answer_arguments("lister", argc, argv)) return *answered;
    return console::run_main({"lister", console::Variant::one}, lister::run);
}
