/*
 * Starts the painter through the same entry point, passing on its name and the command line.
 */
#include "painter.h"

#include <suite/console_info.h>

int main(int argc, char** argv) { return suite::console_main("painter", argc, argv, painter::run); }
