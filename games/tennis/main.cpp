#include "tennis.h"

#include <console/program.h>

int main() { return console::run_main({"tennis", console::Variant::two}, tennis::run); }
