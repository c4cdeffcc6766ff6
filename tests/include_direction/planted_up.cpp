// A display source that includes a header of the session, far above it. Compiled as the
// display module's own sources are, it must not find that header (the test
// include_direction_planted_include_up in console/CMakeLists.txt).
#include "session/state.h"
