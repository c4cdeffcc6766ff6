// The key overlay: the program's keys and the window's in a box over the frozen program's
// picture. It is drawn over what the user sees alone; the program's screen stays as it is.
#pragma once

#include "display/key_box.h"
#include "display/render.h"

#include <console/program.h>

namespace console::detail {

// The guide to the program's keys and the window's.
KeyGuide key_guide_of(const ProgramInfo& info);

// 640x480, the 4:3 frame in 80 columns of 30 rows: `under` (of any size) enlarged to it and
// darkened, and the box of rows over it in the 8x16 glyphs, or the 8x14 or 8x8 ones when it
// needs more rows than those leave room for (without its blank rows first). The picture
// carries the guide, for a backend that shows the box as text.
Picture draw_key_overlay(const Picture& under, const KeyGuide& guide);

}  // namespace console::detail
