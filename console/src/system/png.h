// Writing a picture as an 8-bit RGB PNG file.
#pragma once

#include <filesystem>
#include <string>

namespace console::detail {

struct Picture;

// False with the reason in `error` when the file cannot be written.
[[nodiscard]] bool write_png_file(const std::filesystem::path& path, const Picture& picture,
                                  std::string& error);

}  // namespace console::detail
