// A planted circle for the include-direction check: display reaches up into text.
#pragma once

#include "text/glyphs.h"
