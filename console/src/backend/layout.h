// Where the picture goes in the window or the page: the 4:3 frame of the PC monitor (or
// square pixels), letterboxed, and the integer pre-scale that keeps pixels sharp. For every
// backend that scales the picture; no platform here, so it can be checked on its own.
#pragma once

#include "backend/backend.h"

namespace console::detail {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

struct PictureLayout {
    // Where the picture lands in the output, in output pixels.
    PixelRect frame;
    // The picture scaled by whole factors per axis with nearest-neighbour sampling; when it
    // differs from the frame's size it is then scaled smoothly to the frame.
    int scaled_width = 0;
    int scaled_height = 0;

    bool needs_smoothing() const {
        return scaled_width != frame.width || scaled_height != frame.height;
    }
    bool operator==(const PictureLayout&) const = default;
};

struct LayoutRequest {
    int picture_width = 0;
    int picture_height = 0;
    int output_width = 0;  // the renderer's output, in physical pixels
    int output_height = 0;
    WindowOptions::Scaling scaling = WindowOptions::Scaling::sharp;
    bool square_pixels = false;
};

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The asked window size where it fits the room; otherwise made smaller by one factor for
// both sides, so that it keeps its proportions (a 4:3 size stays exactly 4:3).
WindowSize fit_window(WindowSize asked, WindowSize room);

// Every picture (320x200, 640x200, 640x350 and the 640x400 text screen) fills the same 4:3
// frame, as on the PC's monitor, unless square pixels are asked for. Sharp scaling fills the
// letterboxed frame; integer scaling shows the whole-factor picture centred, unsmoothed.
PictureLayout layout_picture(const LayoutRequest& request);

}  // namespace console::detail
