// The window and what it shows: the last picture, scaled into the 4:3 frame. With SDL's
// software renderer the view scales the picture itself (SharpScaler), a band of rows at a
// time, straight into a small streaming texture copied unscaled into the window; on the GPU
// SDL scales it (whole factors into a target texture, then linearly into the frame).
#pragma once

#include "backend/backend.h"
#include "backend/layout.h"
#include "display/render.h"
#include "display/sharp_scale.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace console::detail {

class PictureView {
public:
    // Fails with the reason when the window or its renderer cannot be made.
    static dosten::Outcome<std::unique_ptr<PictureView>> open(const WindowOptions& options);
    ~PictureView();
    PictureView(const PictureView&) = delete;
    PictureView& operator=(const PictureView&) = delete;

    void show(const Picture& picture);
    // Draws the last picture again (after a resize, an expose, a lost render target).
    void redraw();
    // The renderer lost its textures: make them anew from the last picture.
    void reset_textures();
    void toggle_fullscreen();
    // The size out of full screen (the size before it, while in it) and whether in it.
    WindowShape shape() const;
    // A passing note after the title ("saved ..."); empty for the title alone.
    void set_title_note(const std::string& note);

    // The last picture shown; empty before the first.
    const Picture& picture() const { return m_picture; }

    SDL_Window* window() const { return m_window; }

private:
    PictureView(const WindowOptions& options, SDL_Window* window, SDL_Renderer* renderer,
                WindowSize windowed_size);
    bool fullscreen() const;
    WindowSize current_size() const;
    bool upload();
    SDL_Texture* scaled_target(int width, int height);
    SDL_Texture* band_texture(int width, int rows);
    void destroy_textures();
    void clear_around(const PixelRect& frame, int output_width, int output_height);
    void draw_with_sdl(const PictureLayout& layout);
    void draw_scaled_bands(const PixelRect& frame, int output_height);

    WindowOptions m_options;
    SDL_Window* m_window;
    SDL_Renderer* m_renderer;
    // true with the software renderer: the view scales, SDL only copies.
    bool m_own_scaling;
    // SDL's scaling: the picture, one texel a pixel, and its whole-factor enlargement.
    SDL_Texture* m_source = nullptr;
    SDL_Texture* m_scaled = nullptr;
    int m_scaled_width = 0;
    int m_scaled_height = 0;
    // Own scaling: a few rows of the frame at a time.
    SharpScaler m_scaler;
    SDL_Texture* m_band = nullptr;
    int m_band_width = 0;
    int m_band_rows = 0;
    // The one copy of the picture the window keeps, for redraws and screenshots.
    Picture m_picture;
    // The window's size when it last left the window for the full screen (or was opened).
    WindowSize m_windowed_size;
};

}  // namespace console::detail
