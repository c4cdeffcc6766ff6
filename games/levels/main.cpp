#include "levels.h"

#include <console/program.h>

int main() { return console::run_main({"levels", console::Variant::one}, levels::run); }
