// The reference subject of bench/whole-process: about the least a program can do to show a
// 640x350 sixteen-colour framebuffer in a window and answer keys. Each key paints the next
// character cell; with --blink-ms N a cursor block flips every N ms, as a text screen's does.
// It presents only when the picture changed. DOSTEN_TRACE=FILE logs "key NS" and
// "present NS" lines (steady clock), as the console's window backend does.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 350;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 14;

// Each entry is 0x00RRGGBB in one 32-bit word, the layout of the SDL_PIXELFORMAT_RGB888 texture,
// so a looked-up value goes to the texture unconverted.
constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

std::FILE* g_trace = nullptr;

// Does nothing unless main opened a log, so callers need no check of their own.
void trace(const char* what) {
    if (!g_trace) return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    std::fprintf(g_trace, "%s %lld\n", what, static_cast<long long>(ns));
}

// The picture lives in index, one colour number per pixel, starting as all colour 1; rgb is only
// scratch space that to_rgb overwrites in full.
struct Framebuffer {
    std::vector<std::uint8_t> index = std::vector<std::uint8_t>(kWidth * kHeight, 1);
    std::vector<std::uint32_t> rgb = std::vector<std::uint32_t>(kWidth * kHeight);

    // Cells count from 0 along rows of 80, and the row wraps after 25, so a growing count stays
    // inside the buffer: cell 85 starts at x 40, y 14, and cell 2000 is back at the top left.
    void fill_cell(int cell, std::uint8_t colour) {
        const int columns = kWidth / kCellWidth;
        const int x0 = (cell % columns) * kCellWidth;
        const int y0 = (cell / columns % (kHeight / kCellHeight)) * kCellHeight;
        for (int y = y0; y < y0 + kCellHeight; ++y)
            std::memset(&index[static_cast<std::size_t>(y * kWidth + x0)], colour, kCellWidth);
    }
    // The mask keeps the lookup inside the 16 entries. The pointer stays owned by this object, and
    // the next call rewrites what it points to.
    const std::uint32_t* to_rgb() {
        for (std::size_t i = 0; i < index.size(); ++i) rgb[i] = kPalette[index[i] & 15];
        return rgb.data();
    }
};

// The 4:3 frame inside the window.
SDL_Rect frame_in(SDL_Renderer* renderer) {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    SDL_Rect frame{0, 0, w, h};
    // Cross-multiplying compares the shapes without fractions: 1920x1080 is too wide (5760 >
    // 4320), so the frame becomes 1440x1080 at x 240; a 1280x960 window is filled exactly.
    if (w * 3 > h * 4) frame.w = h * 4 / 3;
    else frame.h = w * 3 / 4;
    frame.x = (w - frame.w) / 2;
    frame.y = (h - frame.h) / 2;
    return frame;
}

void present(SDL_Renderer* renderer, SDL_Texture* texture, Framebuffer& fb) {
    SDL_UpdateTexture(texture, nullptr, fb.to_rgb(), kWidth * 4);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    // Clearing blackens the bars that the frame leaves uncovered.
    SDL_RenderClear(renderer);
    const SDL_Rect frame = frame_in(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &frame);
    SDL_RenderPresent(renderer);
    trace("present");
}

int blink_ms_from(int argc, char** argv) {
    // Stopping one short of the end guarantees a value after the option; a value that is not a
    // number becomes 0, which means no blinking.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--blink-ms") return std::atoi(argv[i + 1]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int blink_ms = blink_ms_from(argc, argv);
    if (const char* path = std::getenv("DOSTEN_TRACE")) {
        g_trace = std::fopen(path, "w");
        // Line buffering hands each entry to the file as it is finished.
        if (g_trace) std::setvbuf(g_trace, nullptr, _IOLBF, 0);
    }
    const char* renderer_setting = std::getenv("MINIMAL_RENDERER");
    const bool gpu = renderer_setting && std::string(renderer_setting) == "gpu";
    // Has to be set before the window's surface exists, as SDL reads the hint when creating it.
    if (!gpu) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "minimal_sdl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("minimal_sdl", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, 1280, 960, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer =
        window
            ? SDL_CreateRenderer(window, -1, gpu ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE)
            : nullptr;
    SDL_Texture* texture = renderer
                               ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                   SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                               : nullptr;
    if (!texture) {
        std::fprintf(stderr, "minimal_sdl: %s\n", SDL_GetError());
        return 1;
    }
    Framebuffer fb;
    int cell = 0;
    bool cursor_on = true;
    bool changed = true;
    Uint32 next_blink = SDL_GetTicks() + static_cast<Uint32>(blink_ms);
    for (bool running = true; running;) {
        if (changed) {
            fb.fill_cell(cell, cursor_on ? 15 : 1);
            present(renderer, texture, fb);
            changed = false;
        }
        // The unsigned difference is read as signed, so a deadline 10 ms past gives -10 and is
        // clamped to 0; -1 waits without limit.
        const int timeout =
            blink_ms > 0 ? std::max(0, static_cast<int>(next_blink - SDL_GetTicks())) : -1;
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, timeout)) {
            if (blink_ms > 0 && SDL_TICKS_PASSED(SDL_GetTicks(), next_blink)) {
                cursor_on = !cursor_on;
                // Stepping from the old deadline, not from the present time, keeps late wakeups
                // from adding up.
                next_blink += static_cast<Uint32>(blink_ms);
                changed = true;
            }
            continue;
        }
        // Empties the queue before painting again, so three waiting keys log three "key" lines but
        // share one present.
        do {
            if (event.type == SDL_QUIT) running = false;
            if (event.type == SDL_KEYDOWN) {
                trace("key");
                if (event.key.keysym.sym == SDLK_ESCAPE) running = false;
                // Covers the cursor block and moves on; the next pass draws the cursor in the new
                // cell.
                fb.fill_cell(cell++, 14);
                changed = true;
            }
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
                changed = true;
        } while (SDL_PollEvent(&event));
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
