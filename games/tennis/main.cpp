/*
 * Passes tennis::run to suite::console_main, whose result becomes the exit status.
 */
#include "tennis.h"

#include <suite/console_info.h>

int main(int argc, char** argv) { return suite::console_main("tennis", argc, argv, tennis::run); }
