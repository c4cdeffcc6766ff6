/*
 * Decodes a PNG file with libpng's simplified reader into 8-bit RGB, whatever pixel format the
 * file has.
 */
#include "png_image.h"

#include <png.h>

namespace test_support {

std::optional<PngImage> read_png(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    PngImage out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding, as PngImage::at expects.
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return std::nullopt;
    return out;
}

}  // namespace test_support
