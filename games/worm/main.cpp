#include "worm.h"

#include <console/program.h>

int main() { return console::run_main({"worm", console::Variant::one}, worm::run); }
