#include "crosszero.h"

#include <console/program.h>

int main() { return console::run_main({"crosszero", console::Variant::one}, crosszero::run); }
