// The documents made from the program table: manual pages, desktop entries, the
// software-centre metadata, the package's description and the README's tables.
#pragma once

#include <suite/programs.h>

#include <optional>
#include <string>
#include <string_view>

namespace suite::docs {

// The manual page of the program, in roff (man macros).
std::string manual_page(const Program& program);

// The file name of its manual page, e.g. "crosszero.6".
std::string manual_page_name(const Program& program);

// The desktop entry of a program with a window, and its file name.
std::string desktop_entry(const Program& program);
std::string desktop_entry_name(const Program& program);
std::string icon_name(const Program& program);

// The release the package's changelog names first.
struct Release {
    std::string version;
    std::string date;  // YYYY-MM-DD
};

// The first entry of a Debian changelog; nullopt (and `problem` set) when it cannot be read.
std::optional<Release> latest_release(std::string_view changelog, std::string& problem);

// The AppStream metainfo of the suite and its file name; screenshots are named under
// `gallery_url`.
std::string metainfo(std::string_view gallery_url, const Release& release);
std::string metainfo_name();

// The package's Description field: the synopsis line and the extended description.
std::string package_description();

// The README with every generated section made anew; nullopt (and `problem` set) when a
// section's markers are missing or out of order.
std::optional<std::string> readme_with_tables(std::string_view readme, std::string& problem);

}  // namespace suite::docs
