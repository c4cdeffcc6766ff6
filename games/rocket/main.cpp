#include "rocket.h"

#include <console/program.h>

int main() { return console::run_main({"rocket", console::Variant::two}, rocket::run); }
