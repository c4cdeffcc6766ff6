/*
 * Hands pctype::run to the suite's shared entry point for utilities.
 */
#include "pctype.h"

#include <suite/command_line.h>

int main(int argc, char** argv) { return suite::utility_main("pctype", argc, argv, pctype::run); }
