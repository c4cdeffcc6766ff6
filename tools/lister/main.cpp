/*
 * Starts the lister through the shared console entry point, whose result becomes the exit status.
 */
#include "lister.h"

#include <suite/console_info.h>

int main(int argc, char** argv) { return suite::console_main("lister", argc, argv, lister::run); }
