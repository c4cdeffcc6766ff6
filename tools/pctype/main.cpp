#include "pctype.h"

#include <suite/command_line.h>

int main(int argc, char** argv) {
    if (const auto answered = suite::answer_arguments("pctype", argc, argv)) return *answered;
    return pctype::run();
}
