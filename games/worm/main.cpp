/*
 * Starts the worm game through suite::console_main and returns its exit status.
 */
#include "worm.h"

#include <suite/console_info.h>

int main(int argc, char** argv) { return suite::console_main("worm", argc, argv, worm::run); }
