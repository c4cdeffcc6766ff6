// dosten-docs: the documents made from the program table, for the build and the tests.
//   dosten-docs write FOLDER GALLERY_URL CHANGELOG
//       manual pages (FOLDER/man/manN), desktop entries (FOLDER/applications), the metainfo
//       (FOLDER/metainfo, its release the changelog's first, which must be this version) and
//       the package's description (FOLDER/description)
//   dosten-docs readme README.md [--check] the README's generated tables made anew; with
//                                          --check, only says whether they are up to date
#include "documents.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace suite;

bool write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file << text;
    file.close();
    if (!file) std::cerr << "dosten-docs: cannot write " << path << '\n';
    return static_cast<bool>(file);
}

std::optional<std::string> read_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file) {
        std::cerr << "dosten-docs: cannot read " << path.string() << '\n';
        return std::nullopt;
    }
    return text.str();
}

int write_documents(const fs::path& folder, std::string_view gallery_url,
                    const fs::path& changelog) {
    const auto changes = read_text(changelog);
    if (!changes) return 1;
    std::string problem;
    const auto release = docs::latest_release(*changes, problem);
    if (!release) {
        std::cerr << "dosten-docs: " << changelog.string() << ": " << problem << '\n';
        return 1;
    }
    if (release->version != version()) {
        std::cerr << "dosten-docs: " << changelog.string() << " names version " << release->version
                  << " first, the project is " << version() << '\n';
        return 1;
    }
    bool written = true;
    for (const Program& program : programs()) {
        const fs::path man = folder / "man" / ("man" + std::to_string(manual_section(program)));
        written &= write_file(man / docs::manual_page_name(program), docs::manual_page(program));
        if (has_window(program))
            written &= write_file(folder / "applications" / docs::desktop_entry_name(program),
                                  docs::desktop_entry(program));
    }
    written &= write_file(folder / "metainfo" / docs::metainfo_name(),
                          docs::metainfo(gallery_url, *release));
    written &= write_file(folder / "description", docs::package_description());
    return written ? 0 : 1;
}

// The line number (from 1) of the first line where the texts differ.
std::size_t first_different_line(const std::string& a, const std::string& b) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i)
        if (a[i] == '\n') ++line;
    return line;
}

int readme(const fs::path& path, bool check_only) {
    const auto text = read_text(path);
    if (!text) return 1;
    std::string problem;
    const auto made = docs::readme_with_tables(*text, problem);
    if (!made) {
        std::cerr << "dosten-docs: " << path.string() << ": " << problem << '\n';
        return 1;
    }
    if (*made == *text) return 0;
    if (check_only) {
        std::cerr
            << "dosten-docs: " << path.string() << " line " << first_different_line(*made, *text)
            << ": a table differs from the table it is made from; cmake --build build --target readme makes it anew\n";
        return 1;
    }
    return write_file(path, *made) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "write" && argc == 5) return write_documents(argv[2], argv[3], argv[4]);
    if (command == "readme" && (argc == 3 || (argc == 4 && std::string_view(argv[3]) == "--check")))
        return readme(argv[2], argc == 4);
    std::cerr
        << "usage: dosten-docs write FOLDER GALLERY_URL CHANGELOG | readme README.md [--check]\n";
    return 2;
}
