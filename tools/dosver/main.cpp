#include "dosver.h"

#include <suite/command_line.h>

int main(int argc, char** argv) {
    if (const auto answered = suite::answer_arguments("dosver", argc, argv)) return *answered;
    return dosver::run();
}
