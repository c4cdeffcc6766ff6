/*
 * Passes dosver::run to suite::utility_main and returns the status that gives.
 */
#include "dosver.h"

#include <suite/command_line.h>

int main(int argc, char** argv) { return suite::utility_main("dosver", argc, argv, dosver::run); }
