#include "system/png.h"

#include "display/render.h"
#include "system/files.h"
#include "system/whole_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <vector>

namespace console::detail {
namespace {

// Where libpng's output goes: a file descriptor, and the errno of a write that failed.
struct Output {
    int fd;
    int error = 0;
};

void write_to_output(png_structp png, png_bytep data, png_size_t size) {
    auto* output = static_cast<Output*>(png_get_io_ptr(png));
    if (const HostDone written = write_all(output->fd, {reinterpret_cast<const char*>(data), size});
        !written) {
        output->error = written.failure().number;
        png_error(png, "write failed");
    }
}

void flush_output(png_structp) {}

// The reason goes into the caller's message; libpng's own would go to standard error.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp; nothing with a destructor may live between setjmp and
// the calls that can fail, so the rows are prepared by the caller.
bool write_rows(Output& output, int width, int height, std::vector<png_bytep>& rows) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &output, write_to_output, flush_output);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

dosten::Done write_png_file(const std::filesystem::path& path, const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return dosten::Failure{"empty picture"};
    std::vector<png_byte> rgb(static_cast<std::size_t>(picture.width) *
                              static_cast<std::size_t>(picture.height) * 3);
    for (std::size_t i = 0; i < picture.pixels.size() && i * 3 + 2 < rgb.size(); ++i) {
        std::uint32_t p = picture.pixels[i];
        rgb[i * 3] = static_cast<png_byte>(p >> 16);
        rgb[i * 3 + 1] = static_cast<png_byte>(p >> 8);
        rgb[i * 3 + 2] = static_cast<png_byte>(p);
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = rgb.data() + y * static_cast<std::size_t>(picture.width) * 3;

    // Written whole or not at all: a full disk or the file size limit leaves the old file.
    return replace_file(path, [&](int fd) -> HostDone {
        Output output{fd};
        if (write_rows(output, picture.width, picture.height, rows)) return {};
        return HostError{output.error != 0 ? output.error : EIO};
    });
}

}  // namespace console::detail
