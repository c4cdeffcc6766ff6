#include "roulette.h"

#include <console/program.h>

int main() { return console::run_main({"roulette", console::Variant::one}, roulette::run); }
