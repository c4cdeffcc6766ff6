#include "painter.h"

#include <console/program.h>

int main() { return console::run_main({"painter", console::Variant::one}, painter::run); }
