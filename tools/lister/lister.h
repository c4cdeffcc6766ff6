// Listovarix, a one-screen shell over the DOS command interpreter: a wide listing of the
// current directory and single-key actions to delete, copy, run, change the directory or
// drive, and to show the DOS version, the system information and a help screen.
#pragma once

#include <console/console.h>

namespace lister {

void run(console::Console& c);

}  // namespace lister
