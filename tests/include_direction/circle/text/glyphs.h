// A planted circle for the include-direction check: text uses display, as it may.
#pragma once

#include "display/picture.h"
