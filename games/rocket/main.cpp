/*
 * Hands the console runner rocket::run, which loops until a Console call ends the program.
 */
#include "rocket.h"

#include <suite/console_info.h>

int main(int argc, char** argv) { return suite::console_main("rocket", argc, argv, rocket::run); }
