/*
 * Runs levels::run under the suite's console runner, whose result becomes the exit status.
 */
#include "levels.h"

#include <suite/console_info.h>

int main(int argc, char** argv) { return suite::console_main("levels", argc, argv, levels::run); }
