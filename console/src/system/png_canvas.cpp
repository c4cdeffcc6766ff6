// Writing a picture as a PNG file in the browser: the page's canvas encodes it, so the
// module carries no compressor of its own.
#include "system/png.h"

#include "display/render.h"

#include <emscripten.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

// The PNG file's bytes in a buffer made with malloc (the caller frees it), its size in *size.
EM_JS(unsigned char*, web_encode_png,
      (const std::uint32_t* pixels, int width, int height, int* size),
      { return Module.dostenEncodePng(pixels, width, height, size); });

namespace console::detail {

dosten::Done write_png_file(const std::filesystem::path& path, const Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() <
            static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return dosten::Failure{"empty picture"};
    int size = 0;
    std::unique_ptr<unsigned char, decltype(&std::free)> bytes{
        web_encode_png(picture.pixels.data(), picture.width, picture.height, &size), &std::free};
    if (!bytes) return dosten::Failure{path.string() + ": the browser cannot encode a PNG"};
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return dosten::Failure{path.string() + ": " + std::strerror(errno)};
    const bool written = std::fwrite(bytes.get(), 1, static_cast<std::size_t>(size), file) ==
                         static_cast<std::size_t>(size);
    if (std::fclose(file) != 0 || !written)
        return dosten::Failure{path.string() + ": " + std::strerror(errno)};
    return {};
}

}  // namespace console::detail
