#include "backend/sdl/sdl_view.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace console::detail {

namespace {

// Room left on the desktop for the window's title bar and a panel.
constexpr int kDecorationAllowance = 64;
constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 240;
constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

// GL renderers that draw on the CPU: a window through them costs far more CPU and memory
// than SDL's own software renderer.
constexpr std::array<std::string_view, 5> kSoftwareGl = {"llvmpipe", "softpipe", "swrast", "software", "gdi generic"};

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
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
            if (const unsigned char* text = get_string(kGlRenderer)) name = reinterpret_cast<const char*>(text);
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
    return std::none_of(kSoftwareGl.begin(), kSoftwareGl.end(),
                        [&](std::string_view soft) { return name.find(soft) != std::string::npos; });
}

bool wants_gpu(WindowOptions::Renderer renderer) {
    switch (renderer) {
    case WindowOptions::Renderer::software: return false;
    case WindowOptions::Renderer::gpu: return true;
    case WindowOptions::Renderer::automatic: break;
    }
    return gl_is_hardware();
}

// The largest of 1280x960, 960x720 and 640x480 that fits the desktop.
SDL_Point initial_window_size() {
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return {640, 480};
    for (int factor = 4; factor > 2; --factor) {
        const int width = 320 * factor;
        const int height = 240 * factor;
        if (width <= usable.w && height + kDecorationAllowance <= usable.h) return {width, height};
    }
    return {640, 480};
}

std::string window_title(const WindowOptions& options, const std::string& note) {
    const std::string name = options.title.empty() ? "dosten" : options.title;
    if (!note.empty()) return name + "  " + note;
    return name + "  (F11: full screen, PrtSc: screenshot, Ctrl+F7/F8/F9: mute/quieter/louder, Alt+Pause: pause)";
}

SDL_Renderer* software_renderer(SDL_Window* window) {
    // Draw straight into the window's own framebuffer, not through an emulated GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
}

}  // namespace

std::unique_ptr<PictureView> PictureView::open(const WindowOptions& options, std::string& error) {
    const bool gpu = wants_gpu(options.renderer);
    const SDL_Point size = options.width > 0 ? SDL_Point{options.width, options.height} : initial_window_size();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow(window_title(options, {}).c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, size.x, size.y, flags);
    if (!window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, kMinimumWidth, kMinimumHeight);
    SDL_Renderer* renderer = nullptr;
    if (gpu) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) renderer = software_renderer(window);
    if (!renderer) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        return nullptr;
    }
    std::unique_ptr<PictureView> view(new PictureView(options, window, renderer));
    view->redraw();
    return view;
}

PictureView::PictureView(const WindowOptions& options, SDL_Window* window, SDL_Renderer* renderer)
    : m_options(options), m_window(window), m_renderer(renderer) {}

PictureView::~PictureView() {
    if (m_scaled) SDL_DestroyTexture(m_scaled);
    if (m_source) SDL_DestroyTexture(m_source);
    SDL_DestroyRenderer(m_renderer);
    SDL_DestroyWindow(m_window);
}

const char* PictureView::renderer_name() const {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(m_renderer, &info) == 0 ? info.name : "";
}

void PictureView::show(const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return;
    if (picture.pixels.size() < static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) return;
    m_picture = picture;
    upload();
    redraw();
}

bool PictureView::upload() {
    int width = 0;
    int height = 0;
    if (m_source) SDL_QueryTexture(m_source, nullptr, nullptr, &width, &height);
    if (!m_source || width != m_picture.width || height != m_picture.height) {
        if (m_source) SDL_DestroyTexture(m_source);
        m_source = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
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
    m_scaled = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width, height);
    m_scaled_width = m_scaled ? width : 0;
    m_scaled_height = m_scaled ? height : 0;
    if (m_scaled) SDL_SetTextureScaleMode(m_scaled, SDL_ScaleModeLinear);
    return m_scaled;
}

void PictureView::redraw() {
    SDL_SetRenderTarget(m_renderer, nullptr);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    if (m_source) {
        int output_width = 0;
        int output_height = 0;
        SDL_GetRendererOutputSize(m_renderer, &output_width, &output_height);
        const PictureLayout layout = layout_picture({m_picture.width, m_picture.height, output_width,
                                                     output_height, m_options.scaling, m_options.square_pixels});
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
    SDL_RenderPresent(m_renderer);
}

void PictureView::reset_textures() {
    if (m_scaled) SDL_DestroyTexture(m_scaled);
    if (m_source) SDL_DestroyTexture(m_source);
    m_scaled = nullptr;
    m_source = nullptr;
    m_scaled_width = 0;
    m_scaled_height = 0;
    if (m_picture.width > 0 && !upload()) {
        if (m_source) SDL_DestroyTexture(m_source);
        m_source = nullptr;
    }
}

void PictureView::set_title_note(const std::string& note) {
    SDL_SetWindowTitle(m_window, window_title(m_options, note).c_str());
}

void PictureView::toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(m_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw();
}

}  // namespace console::detail
