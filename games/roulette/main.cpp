/*
 * Hands roulette::run to the suite's console runner and returns its result.
 */
#include "roulette.h"

#include <suite/console_info.h>

int main(int argc, char** argv) {
    return suite::console_main("roulette", argc, argv, roulette::run);
}
