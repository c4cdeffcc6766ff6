#include "lister.h"

#include <console/program.h>

int main() { return console::run_main({"lister", console::Variant::one}, lister::run); }
