// The window and what it shows: the last picture, scaled into the 4:3 frame.
#pragma once

#include "backend/backend.h"
#include "backend/sdl/layout.h"
#include "display/render.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace console::detail {

class PictureView {
public:
    // nullptr with the reason in `error` when the window or its renderer cannot be made.
    static std::unique_ptr<PictureView> open(const WindowOptions& options, std::string& error);
    ~PictureView();
    PictureView(const PictureView&) = delete;
    PictureView& operator=(const PictureView&) = delete;

    void show(const Picture& picture);
    // Draws the last picture again (after a resize, an expose, a lost render target).
    void redraw();
    // The renderer lost its textures: make them anew from the last picture.
    void reset_textures();
    void toggle_fullscreen();
    // A passing note after the title ("saved ..."); empty for the title alone.
    void set_title_note(const std::string& note);

    // The last picture shown; empty before the first.
    const Picture& picture() const { return m_picture; }

    const char* renderer_name() const;

private:
    PictureView(const WindowOptions& options, SDL_Window* window, SDL_Renderer* renderer);
    bool upload();
    SDL_Texture* scaled_target(int width, int height);

    WindowOptions m_options;
    SDL_Window* m_window;
    SDL_Renderer* m_renderer;
    SDL_Texture* m_source = nullptr;  // the picture, one texel a pixel
    SDL_Texture* m_scaled = nullptr;  // the whole-factor enlargement, smoothed into the frame
    int m_scaled_width = 0;
    int m_scaled_height = 0;
    Picture m_picture;
};

}  // namespace console::detail
