#include "backend/sdl/sdl_view.h"

#include "backend/sdl/x11_placement.h"

#include <console/window_keys.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string_view>

namespace console::detail {

namespace {

// Room left on the desktop for the window's title bar and a panel.
constexpr int kDecorationAllowance = 64;
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 240;
constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER
// Rows of the frame scaled per band: a band texture of some 80 KiB instead of the whole frame.
constexpr int kBandRows = 16;

// GL renderers that draw on the CPU: a window through them costs far more CPU and memory
// than SDL's own software renderer.
constexpr std::array<std::string_view, 5> kSoftwareGl = {"llvmpipe", "softpipe", "swrast",
                                                         "software", "gdi generic"};

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The GL_RENDERER string of the desktop's OpenGL, from a throw-away hidden window; empty
// when there is no OpenGL at all.
std::string gl_renderer_string() {
    SDL_Window* probe = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) return {};
    std::string name;
    if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
        using GetString = const unsigned char* (*)(unsigned);
        if (auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"))) {
            if (const unsigned char* text = get_string(kGlRenderer))
                name = reinterpret_cast<const char*>(text);
        }
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    return name;
}

// Hardware OpenGL on Linux goes through a DRM render node (or NVIDIA's own device). Without
// one the probe would only load a software rasterizer, for some 60 MB of memory.
bool has_gpu_device() {
    std::error_code error;
    if (std::filesystem::exists("/dev/nvidia0", error)) return true;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

bool gl_is_hardware() {
    if (!has_gpu_device()) return false;
    const std::string name = lower(gl_renderer_string());
    if (name.empty()) return false;
    return std::none_of(kSoftwareGl.begin(), kSoftwareGl.end(), [&](std::string_view soft) {
        return name.find(soft) != std::string::npos;
    });
}

bool wants_gpu(WindowOptions::Renderer renderer) {
    switch (renderer) {
    case WindowOptions::Renderer::software: return false;
    case WindowOptions::Renderer::gpu: return true;
    case WindowOptions::Renderer::automatic: break;
    }
    return gl_is_hardware();
}

// The room on the desktop for a window, its title bar and a panel left free; nothing
// when the desktop does not say.
std::optional<WindowSize> room_for_window() {
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 ||
        usable.h <= kDecorationAllowance)
        return std::nullopt;
    return WindowSize{usable.w, usable.h - kDecorationAllowance};
}

// The asked size (DOSTEN_WINDOW_SIZE, or the size the window was left at) fitted to the
// desktop; without one, the largest of 1280x960, 960x720 and 640x480 that fits.
WindowSize initial_window_size(const WindowOptions& options) {
    const std::optional<WindowSize> room = room_for_window();
    if (options.width > 0) {
        const WindowSize asked{options.width, options.height};
        return room ? fit_window(asked, *room) : asked;
    }
    if (!room) return {640, 480};
    for (int factor = 4; factor > 2; --factor) {
        const WindowSize size{320 * factor, 240 * factor};
        if (size.width <= room->width && size.height <= room->height) return size;
    }
    return {640, 480};
}

std::string window_title(const WindowOptions& options, const std::string& note) {
    const std::string name = options.title.empty() ? "dosten" : options.title;
    if (!note.empty()) return name + "  " + note;
    // The one key that tells the rest.
    return name + "  (" + std::string(window_key(WindowAction::show_keys).keys) + ": keys)";
}

SDL_Renderer* software_renderer(SDL_Window* window) {
    // Draw straight into the window's own framebuffer, not through an emulated GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
}

bool is_software(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

}  // namespace

dosten::Outcome<std::unique_ptr<PictureView>> PictureView::open(const WindowOptions& options) {
    const bool gpu = wants_gpu(options.renderer);
    const WindowSize size = initial_window_size(options);
    // Shown once the window manager may place it.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window =
        SDL_CreateWindow(window_title(options, {}).c_str(), SDL_WINDOWPOS_UNDEFINED,
                         SDL_WINDOWPOS_UNDEFINED, size.width, size.height, flags);
    if (!window) return dosten::Failure{std::string("cannot open a window: ") + SDL_GetError()};
    SDL_SetWindowMinimumSize(window, kMinimumWidth, kMinimumHeight);
    SDL_Renderer* renderer = nullptr;
    if (gpu)
        renderer =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) renderer = software_renderer(window);
    if (!renderer) {
        dosten::Failure failure{std::string("cannot draw in the window: ") + SDL_GetError()};
        SDL_DestroyWindow(window);
        return failure;
    }
    // After the renderer, which may make the window anew.
    leave_placement_to_window_manager(window);
    SDL_ShowWindow(window);
    std::unique_ptr<PictureView> view(new PictureView(options, window, renderer, size));
    view->redraw();
    return view;
}

PictureView::PictureView(const WindowOptions& options, SDL_Window* window, SDL_Renderer* renderer,
                         WindowSize windowed_size)
    : m_options(options),
      m_window(window),
      m_renderer(renderer),
      m_own_scaling(is_software(renderer)),
      m_windowed_size(windowed_size) {}

PictureView::~PictureView() {
    destroy_textures();
    SDL_DestroyRenderer(m_renderer);
    SDL_DestroyWindow(m_window);
}

void PictureView::show(const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return;
    if (picture.pixels.size() <
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return;
    m_picture = picture;
    if (!m_own_scaling) upload();
    redraw();
}

bool PictureView::upload() {
    int width = 0;
    int height = 0;
    if (m_source) SDL_QueryTexture(m_source, nullptr, nullptr, &width, &height);
    if (!m_source || width != m_picture.width || height != m_picture.height) {
        if (m_source) SDL_DestroyTexture(m_source);
        m_source =
            SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                              m_picture.width, m_picture.height);
        if (!m_source) return false;
        SDL_SetTextureScaleMode(m_source, SDL_ScaleModeNearest);
    }
    return SDL_UpdateTexture(m_source, nullptr, m_picture.pixels.data(),
                             m_picture.width * static_cast<int>(sizeof(std::uint32_t))) == 0;
}

SDL_Texture* PictureView::scaled_target(int width, int height) {
    if (m_scaled && m_scaled_width == width && m_scaled_height == height) return m_scaled;
    if (m_scaled) SDL_DestroyTexture(m_scaled);
    m_scaled = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                 width, height);
    m_scaled_width = m_scaled ? width : 0;
    m_scaled_height = m_scaled ? height : 0;
    if (m_scaled) SDL_SetTextureScaleMode(m_scaled, SDL_ScaleModeLinear);
    return m_scaled;
}

SDL_Texture* PictureView::band_texture(int width, int rows) {
    if (m_band && m_band_width == width && m_band_rows == rows) return m_band;
    if (m_band) SDL_DestroyTexture(m_band);
    m_band = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               width, rows);
    m_band_width = m_band ? width : 0;
    m_band_rows = m_band ? rows : 0;
    return m_band;
}

void PictureView::destroy_textures() {
    for (SDL_Texture** texture : {&m_source, &m_scaled, &m_band}) {
        if (*texture) SDL_DestroyTexture(*texture);
        *texture = nullptr;
    }
    m_scaled_width = m_scaled_height = 0;
    m_band_width = m_band_rows = 0;
}

// Black bars where the frame leaves the output uncovered: with the frame, every output pixel
// is drawn once.
void PictureView::clear_around(const PixelRect& frame, int output_width, int output_height) {
    const int top = std::clamp(frame.y, 0, output_height);
    const int bottom = std::clamp(frame.y + frame.height, top, output_height);
    const int left = std::clamp(frame.x, 0, output_width);
    const int right = std::clamp(frame.x + frame.width, left, output_width);
    const std::array<SDL_Rect, 4> bars = {{{0, 0, output_width, top},
                                           {0, bottom, output_width, output_height - bottom},
                                           {0, top, left, bottom - top},
                                           {right, top, output_width - right, bottom - top}}};
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    for (const SDL_Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(m_renderer, &bar);
    }
}

void PictureView::draw_with_sdl(const PictureLayout& layout) {
    SDL_Texture* shown = m_source;
    if (layout.needs_smoothing()) {
        // Enlarge by whole factors first, so that the smooth stretch blurs only the seams.
        if (SDL_Texture* target = scaled_target(layout.scaled_width, layout.scaled_height)) {
            SDL_SetRenderTarget(m_renderer, target);
            SDL_RenderCopy(m_renderer, m_source, nullptr, nullptr);
            SDL_SetRenderTarget(m_renderer, nullptr);
            shown = target;
        }
    }
    const SDL_Rect frame{layout.frame.x, layout.frame.y, layout.frame.width, layout.frame.height};
    SDL_RenderCopy(m_renderer, shown, nullptr, &frame);
}

void PictureView::draw_scaled_bands(const PixelRect& frame, int output_height) {
    m_scaler.set_sizes(m_picture.width, m_picture.height, frame.width, frame.height);
    SDL_Texture* band = band_texture(frame.width, std::min(frame.height, kBandRows));
    if (!band) return;
    for (int y = 0; y < frame.height; y += m_band_rows) {
        const int rows = std::min(m_band_rows, frame.height - y);
        // Rows off the output (a whole-factor picture larger than the window) are not made.
        if (frame.y + y + rows <= 0 || frame.y + y >= output_height) continue;
        const SDL_Rect part{0, 0, frame.width, rows};
        void* pixels = nullptr;
        int pitch_bytes = 0;
        // Waits for the copy of the previous band, which SDL may still hold queued.
        if (SDL_LockTexture(band, &part, &pixels, &pitch_bytes) != 0) return;
        m_scaler.scale_rows(m_picture, y, rows, static_cast<std::uint32_t*>(pixels),
                            static_cast<std::size_t>(pitch_bytes) / sizeof(std::uint32_t));
        SDL_UnlockTexture(band);
        const SDL_Rect placed{frame.x, frame.y + y, frame.width, rows};
        SDL_RenderCopy(m_renderer, band, &part, &placed);
    }
}

void PictureView::redraw() {
    SDL_SetRenderTarget(m_renderer, nullptr);
    int output_width = 0;
    int output_height = 0;
    SDL_GetRendererOutputSize(m_renderer, &output_width, &output_height);
    const bool drawable = m_own_scaling ? m_picture.width > 0 : m_source != nullptr;
    if (!drawable) {
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        SDL_RenderPresent(m_renderer);
        return;
    }
    const PictureLayout layout =
        layout_picture({m_picture.width, m_picture.height, output_width, output_height,
                        m_options.scaling, m_options.square_pixels});
    clear_around(layout.frame, output_width, output_height);
    if (m_own_scaling) {
        draw_scaled_bands(layout.frame, output_height);
    } else {
        draw_with_sdl(layout);
    }
    SDL_RenderPresent(m_renderer);
}

void PictureView::reset_textures() {
    destroy_textures();
    if (!m_own_scaling && m_picture.width > 0 && !upload()) {
        if (m_source) SDL_DestroyTexture(m_source);
        m_source = nullptr;
    }
}

void PictureView::set_title_note(const std::string& note) {
    SDL_SetWindowTitle(m_window, window_title(m_options, note).c_str());
}

bool PictureView::fullscreen() const {
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void PictureView::toggle_fullscreen() {
    const bool full = fullscreen();
    if (!full) m_windowed_size = current_size();
    SDL_SetWindowFullscreen(m_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw();
}

WindowSize PictureView::current_size() const {
    WindowSize size;
    SDL_GetWindowSize(m_window, &size.width, &size.height);
    return size;
}

WindowShape PictureView::shape() const {
    const bool full = fullscreen();
    const WindowSize size = full ? m_windowed_size : current_size();
    return {size.width, size.height, full};
}

}  // namespace console::detail
