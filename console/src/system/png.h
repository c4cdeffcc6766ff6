// Writing a picture as an 8-bit RGB PNG file.
#pragma once

#include <dosten/outcome.h>

#include <filesystem>

namespace console::detail {

struct Picture;

// Fails, naming the file and the reason, when the file cannot be written.
dosten::Done write_png_file(const std::filesystem::path& path, const Picture& picture);

}  // namespace console::detail
