/*
 * Hands crosszero::run and the command line to suite::console_main, whose result becomes the exit
 * code.
 */
#include "crosszero.h"

#include <suite/console_info.h>

int main(int argc, char** argv) {
    return suite::console_main("crosszero", argc, argv, crosszero::run);
}
