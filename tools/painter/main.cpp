#include <console/program.h>

#include "painter.h"

int main() { return console::run_main({"painter", console::Variant::one}, painter::run); }
