// pctype as a function, for its main() and for the browser's module of every program.
#pragma once

namespace pctype {

// Writes the program's line to standard output; the exit status.
int run();

}  // namespace pctype
