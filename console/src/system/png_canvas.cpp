// Writing a picture as a PNG file in the browser: the page's canvas encodes it, so the
// module carries no compressor of its own.
#include "system/png.h"

#include "display/render.h"
#include "system/files.h"
#include "system/whole_file.h"

#include <emscripten.h>

#include <memory>
#include <string_view>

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
    const std::string_view encoded(reinterpret_cast<const char*>(bytes.get()),
                                   static_cast<std::size_t>(size));
    return replace_file(path, [&](int fd) { return write_all(fd, encoded); });
}

}  // namespace console::detail
