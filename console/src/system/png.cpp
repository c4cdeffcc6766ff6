#include "system/png.h"

#include "display/render.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace console::detail {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// libpng reports errors by longjmp; nothing with a destructor may live between setjmp and
// the calls that can fail, so the rows are prepared by the caller.
bool write_rows(std::FILE* file, int width, int height, std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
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

    std::unique_ptr<std::FILE, FileCloser> file{std::fopen(path.c_str(), "wb")};
    if (!file) return dosten::Failure{path.string() + ": " + std::strerror(errno)};
    if (!write_rows(file.get(), picture.width, picture.height, rows))
        return dosten::Failure{path.string() + ": cannot write the PNG"};
    if (std::fclose(file.release()) != 0)
        return dosten::Failure{path.string() + ": " + std::strerror(errno)};
    return {};
}

}  // namespace console::detail
