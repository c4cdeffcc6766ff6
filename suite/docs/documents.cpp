/*
 * Generates the suite's documents as strings: manual pages, desktop entries, the software centre's
 * metainfo, the package description and the README's tables. They draw on the same Program records
 * and settings table, so a change there reaches each document built from it. Small helpers append
 * roff, XML or Markdown pieces, and the public functions put these together in the order the
 * format wants. Nothing here reads or writes files: the changelog and README come in as text, and
 * a failure comes back as an empty optional with its reason in `problem`.
 */
#include "documents.h"

#include "roff.h"
#include "system/settings_table.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace suite::docs {

namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char above 0x7F may have.
    std::ranges::transform(out, out.begin(),
                           [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return out;
}

// "Cross-and-zero for ..." as a manual page's NAME line starts it: "cross-and-zero for ...".
std::string lower_first(std::string_view text) {
    std::string out(text);
    // A capital in second place marks an abbreviation, which stays as it is: "DOS shell" is kept,
    // while "Cross" becomes "cross" and "A game" becomes "a game".
    if (!out.empty() && !(out.size() > 1 && std::isupper(static_cast<unsigned char>(out[1]))))
        out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
    return out;
}

// Puts a text of several lines on one, as a Markdown table row must not contain a line break.
std::string joined_lines(std::string_view text) {
    std::string out(text);
    std::ranges::replace(out, '\n', ' ');
    return out;
}

void section(std::string& out, std::string_view name) {
    out += ".SH ";
    out += name;
    out += '\n';
}

void tagged(std::string& out, std::string_view term, std::string_view text) {
    // .TP takes the next line as the tag and what follows as its indented body, so the term and
    // the text must be on separate lines.
    out += ".TP\n.B " + roff_escaped(term) + '\n' + roff_escaped(text) + '\n';
}

void tagged_list(std::string& out, std::span<const Item> items) {
    for (const Item& item : items) tagged(out, item.term, item.text);
}

std::string page_reference(const Program& program) {
    // .BR sets its arguments in turn bold and roman and joins them without a blank, giving a bold
    // name directly followed by the section in brackets. No newline is added, so that see_also can
    // put a comma after it.
    return ".BR " + suite_name(program) + " (" + std::to_string(manual_section(program)) + ")";
}

void synopsis(std::string& out, const Program& program) {
    section(out, "SYNOPSIS");
    out += ".B " + command(program) + '\n';
    if (!program.arguments.empty()) out += roff_escaped(program.arguments) + '\n';
    // .br starts the second form on a line of its own. "\-" gives a real minus sign, where a bare
    // "-" may be set as a hyphen that cannot be pasted into a shell.
    out += ".br\n.B " + command(program) + "\n\\-\\-help | \\-\\-version\n";
}

void options(std::string& out, const Program& program) {
    section(out, program.options.empty() ? "OPTIONS" : "ARGUMENTS AND OPTIONS");
    // The sentence is for programs that take no arguments of their own; a helper without listed
    // options gets just the two standard entries.
    if (program.options.empty() && program.kind != Kind::helper)
        out += "Without arguments the program starts; any other argument is an error.\n";
    tagged_list(out, program.options);
    tagged(out, "--help",
           "what the program is, its keys, its settings and its manual page, on standard output");
    tagged(out, "--version", "the name and version of the suite, on standard output");
}

void keys(std::string& out, const Program& program) {
    // A program without keys gets no section at all, so the keys of the window are left out with
    // it.
    if (program.keys.empty()) return;
    section(out, "KEYS");
    tagged_list(out, program.keys);
    out +=
        ".PP\nCtrl+Break (Ctrl+Pause, or Ctrl+C) ends the program at its next key read, as on the PC; "
        "closing the window ends it at once.\n";
    out +=
        ".SS Keys of the window\nThese belong to the window and never reach the program; the title bar "
        "names them.\n";
    tagged_list(out, window_keys());
}

void settings(std::string& out, const Program& program) {
    // The menu's page carries the full table of settings and returns early; the other pages get a
    // short section that points to it.
    if (program.kind == Kind::menu) {
        section(out, "SETTINGS");
        out +=
            "Every setting is an environment variable, and may also be written in\n"
            ".I $XDG_CONFIG_HOME/dosten/dosten.conf\n"
            "(by default\n.IR ~/.config/dosten/dosten.conf ),\n"
            "one NAME=VALUE a line (export NAME=VALUE too); the environment wins over the file.\n"
            "A bad value is reported with what the setting takes, and any name in the file that is "
            "no setting with the file's line; the program then does not start.\n";
        for (const auto& setting : console::detail::setting_table()) {
            out += ".TP\n.B " + std::string(setting.name) + '\n';
            // The default opens the entry's body, before the meaning; a setting without one gets
            // no empty brackets.
            if (!setting.default_value.empty())
                out += "(default " + roff_escaped(setting.default_value) + ") ";
            out += roff_escaped(joined_lines(setting.meaning)) + '\n';
        }
        return;
    }
    section(out, "ENVIRONMENT");
    out +=
        "The settings of the suite (environment variables DOSTEN_*, also read from\n"
        ".IR $XDG_CONFIG_HOME/dosten/dosten.conf )\n"
        "are listed in\n.BR dosten (6).\n";
    if (program.kind == Kind::helper) out += "This program reads none of them.\n";
}

// Programs that belong together: painter and painter-replay.
bool companions(const Program& a, const Program& b) {
    // The test works in both directions, so each page of such a pair names the other. The first
    // condition keeps a program from being its own companion, since a name is also a prefix of
    // itself.
    return a.name != b.name && (a.name.starts_with(b.name) || b.name.starts_with(a.name));
}

// The menu's page names every other page; the others name the menu's and their companions'.
void see_also(std::string& out, const Program& program) {
    section(out, "SEE ALSO");
    std::string references;
    for (const Program& other : programs()) {
        const bool named = program.kind == Kind::menu
                               ? other.name != program.name
                               : other.kind == Kind::menu || companions(program, other);
        if (!named) continue;
        // The separator goes before each reference but the first, so the list ends without a
        // comma. It closes the .BR line, and the comma becomes part of the roman argument after
        // the section's bracket.
        if (!references.empty()) references += ",\n";
        references += page_reference(other);
    }
    out += references + '\n';
}

}  // namespace

std::string manual_page_name(const Program& program) {
    return suite_name(program) + "." + std::to_string(manual_section(program));
}

std::string manual_page(const Program& program) {
    const int page_section = manual_section(program);
    // The arguments of .TH are title, section, date, source and manual name. The date is left
    // empty, so the page does not change from one build day to the next; the quotes keep an empty
    // argument, or one with blanks, in its place.
    std::string out = ".TH " + upper(suite_name(program)) + " " + std::to_string(page_section) +
                      " \"\" \"" + std::string(kSuiteName) + " " + std::string(version()) +
                      "\" \"" + (page_section == 6 ? "Games" : "User Commands") + "\"\n";
    section(out, "NAME");
    // The form "name \- summary" on one line is what whatis and apropos index, so it must not be
    // broken up.
    out += suite_name(program) + " \\- " + roff_escaped(lower_first(program.summary)) + '\n';
    synopsis(out, program);
    section(out, "DESCRIPTION");
    out += roff_escaped(program.about) + '\n';
    if (program.kind == Kind::menu) {
        out += ".PP\nThe menu offers:\n";
        for (const Program& entry : menu_programs()) tagged(out, entry.name, entry.summary);
    }
    options(out, program);
    keys(out, program);
    settings(out, program);
    section(out, "FILES");
    tagged_list(out, program.files);
    // A helper reads no settings, as its ENVIRONMENT section says, so its FILES section leaves out
    // the settings file.
    if (program.kind != Kind::helper) tagged(out, settings_file().term, settings_file().text);
    if (has_window(program)) tagged(out, window_state_file().term, window_state_file().text);
    section(out, "EXIT STATUS");
    tagged_list(out, program.exit_statuses);
    section(out, "EXAMPLE");
    // .nf and .fi switch line filling off and on again, which keeps the line breaks of the example
    // command.
    out += ".PP\n.nf\n" + roff_escaped(program.example.term) + "\n.fi\n.PP\n" +
           roff_escaped(program.example.text) + '\n';
    see_also(out, program);
    return out;
}

std::string desktop_entry_name(const Program& program) { return icon_name(program) + ".desktop"; }

// The desktop entry's file name and its Icon key are both built on this, so the installed icon has
// to carry the same name.
std::string icon_name(const Program& program) { return suite_name(program); }

std::string desktop_entry(const Program& program) {
    // The menu stands for the whole suite and bears its name alone; another program has the
    // suite's name in brackets after its own.
    const std::string name = program.kind == Kind::menu
                                 ? std::string(kSuiteName)
                                 : std::string(program.name) + " (" + std::string(kSuiteName) + ")";
    // clang-format off
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=" + name + "\n"
           "GenericName=" + std::string(program.title) + "\n"
           "Comment=" + std::string(program.summary) + "\n"
           "Exec=" + command(program) + "\n"
           "Icon=" + icon_name(program) + "\n"
           "Terminal=false\n"
           // The window's class is the program's name, which docks match the entry by.
           "StartupWMClass=" + std::string(program.name) + "\n"
           "Categories=" + std::string(program.categories) + "\n"
           "Keywords=DOS;retro;" + std::string(program.title) + ";\n";
    // clang-format on
}

namespace {

std::string xml_escaped(std::string_view text) {
    std::string out;
    // One pass over the characters, so the "&" of an entity just written is not escaped again:
    // "<a>" becomes "&lt;a&gt;".
    for (const char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
    return out;
}

// The gallery's pictures the software centre shows, the first as the default.
constexpr auto kScreenshots = std::to_array<Item>({
    {"dosten-menu.png", "The menu of the programs"},
    {"worm-field.png", "worm: two worms under way"},
    {"painter-drawing.png", "painter: a house drawn with the cursor keys"},
    {"lister-main.png", "lister: the directory shell"},
    {"rocket-shot.png", "rocket: a shot and the chase"},
    {"crosszero-end.png", "crosszero: a won game"},
});

// Requires an entry named kSuiteName in the table of programs, as the pointer is used without a
// null test.
const Program& menu_program() {
    const Program* menu = find_program(kSuiteName);
    return *menu;
}

}  // namespace

std::string metainfo_name() { return "org.dosten.dosten.metainfo.xml"; }

// Reads the version and date of the first entry in a Debian changelog, which is the newest.
// `problem` is set only when the result is empty.
std::optional<Release> latest_release(std::string_view changelog, std::string& problem) {
    // "dosten (0.1) unstable; urgency=medium" ... " -- NAME <ADDRESS>  Thu, 24 Dec 2026 10:00:00
    // +0000"
    const std::size_t open = changelog.find(" (");
    const std::size_t close = changelog.find(')');
    const std::size_t trailer = changelog.find("\n -- ");
    // A missing trailer line passes its npos on, so the one test of date_start below covers both a
    // missing line and a missing address end.
    const std::size_t date_start =
        trailer == std::string_view::npos ? trailer : changelog.find(">  ", trailer);
    if (open == std::string_view::npos || close < open || date_start == std::string_view::npos) {
        problem = "no first entry (\"dosten (VERSION) ...\" and its \" -- \" line)";
        return std::nullopt;
    }
    // The 2 skips " (": in "dosten (0.1)" open is 6 and close is 11, so 3 characters from position
    // 8 give "0.1".
    Release release{std::string(changelog.substr(open + 2, close - open - 2)), ""};
    // "Thu, 24 Dec 2026": the day, the month's name, the year.
    const std::string_view date = changelog.substr(date_start + 3);
    constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const std::size_t comma = date.find(", ");
    // ", DD Mon YYYY" takes 13 characters from the comma on. With that length assured, the fixed
    // offsets 2, 5 and 9 below lie inside the text and none of the pieces is cut short.
    if (comma == std::string_view::npos || date.size() < comma + 13) {
        problem = "the first entry's date is not \"Day, DD Mon YYYY ...\"";
        return std::nullopt;
    }
    const std::string_view day = date.substr(comma + 2, 2);
    const std::size_t month = kMonths.find(date.substr(comma + 5, 3));
    const std::string_view year = date.substr(comma + 9, 4);
    // The names are three letters each, so a true month starts at a multiple of 3. "anF" is found
    // too, but at 1, and is refused.
    if (month == std::string_view::npos || month % 3 != 0) {
        problem = "the first entry's month is not a month";
        return std::nullopt;
    }
    // "Sep" is found at 24, which gives 24 / 3 + 1 = 9 and is written as "-09", since the date
    // needs two digits for the month.
    const int month_number = static_cast<int>(month / 3) + 1;
    release.date = std::string(year) + (month_number < 10 ? "-0" : "-") +
                   std::to_string(month_number) + "-" + std::string(day);
    return release;
}

// The summaries, captions and the menu's description go through xml_escaped. Names, gallery_url
// and the release's fields are inserted as they are and so must hold no markup characters.
// gallery_url comes without a slash at its end, as one is added before each picture's name.
std::string metainfo(std::string_view gallery_url, const Release& release) {
    const Program& menu = menu_program();
    // clang-format off
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<component type=\"desktop-application\">\n"
                      "  <id>org.dosten.dosten</id>\n"
                      "  <metadata_license>FSFAP</metadata_license>\n"
                      "  <project_license>MIT</project_license>\n"
                      "  <name>" + std::string(kSuiteName) + "</name>\n"
                      "  <summary>" + xml_escaped(kSuiteSummary) + "</summary>\n"
                      "  <description>\n"
                      "    <p>" + xml_escaped(menu.about) + "</p>\n"
                      "    <p>The programs:</p>\n"
                      "    <ul>\n";
    for (const Program& program : menu_programs())
        out += "      <li>" + std::string(program.name) + ": " + xml_escaped(program.summary) + "</li>\n";
    // The launchable id has to match the name of the installed desktop file, so both come from
    // desktop_entry_name.
    out += "    </ul>\n"
           "  </description>\n"
           "  <launchable type=\"desktop-id\">" + desktop_entry_name(menu) + "</launchable>\n"
           "  <provides>\n";
    out += "    <binary>" + std::string(kSuiteName) + "</binary>\n";
    out += "  </provides>\n"
           "  <categories>\n    <category>Game</category>\n  </categories>\n"
           "  <screenshots>\n";
    // The term of each item is the picture's file name and the text its caption. Order matters, as
    // the first one is marked as the default.
    for (std::size_t i = 0; i < kScreenshots.size(); ++i) {
        out += i == 0 ? "    <screenshot type=\"default\">\n" : "    <screenshot>\n";
        out += "      <caption>" + xml_escaped(kScreenshots[i].text) + "</caption>\n"
               "      <image>" + std::string(gallery_url) + "/" + std::string(kScreenshots[i].term) + "</image>\n"
               "    </screenshot>\n";
    }
    out += "  </screenshots>\n"
           "  <content_rating type=\"oars-1.1\">\n"
           "    <content_attribute id=\"violence-cartoon\">mild</content_attribute>\n"
           "    <content_attribute id=\"violence-realistic\">mild</content_attribute>\n"
           "  </content_rating>\n"
           "  <releases>\n    <release version=\"" + release.version + "\" date=\"" + release.date +
           "\"/>\n  </releases>\n"
           "</component>\n";
    // clang-format on
    return out;
}

std::string package_description() {
    const Program& menu = menu_program();
    // The first line is the short summary; the lines after it form the extended description.
    std::string out = std::string(kSuiteSummary) + "\n";
    // The extended description: lines of at most 79 columns, each after one blank.
    std::string line;
    std::string_view text = menu.about;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view word = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // The limit is 78 because the leading blank is added when the line is written out. A line
        // of 70 takes a word of 7 (70 + 1 + 7 = 78), while one of 8 starts a new line. The test
        // for an empty line lets an over-long word through whole, without a blank line before it.
        if (!line.empty() && line.size() + 1 + word.size() > 78) {
            out += " " + line + "\n";
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
    }
    // The loop writes a line out only when the next word does not fit, so the last one is still
    // pending here.
    if (!line.empty()) out += " " + line + "\n";
    return out;
}

namespace {

// A bare "|" would end the cell and shift the columns after it, so "a|b" is written as "a\|b".
std::string markdown_cell(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        if (ch == '|') out += '\\';
        out += ch;
    }
    return out;
}

std::string programs_table() {
    std::string out = "| program | what it is | keys |\n|---|---|---|\n";
    for (const Program& program : menu_programs()) {
        std::string keys;
        // A table row has one cell for the keys, so they are run together as "term: text; term:
        // text". Escaping comes afterwards, on the whole cell.
        for (const Item& key : program.keys) {
            if (!keys.empty()) keys += "; ";
            keys += std::string(key.term) + ": " + std::string(key.text);
        }
        out += "| `" + std::string(program.name) + "` | " + markdown_cell(program.about) + " | " +
               (keys.empty() ? std::string("—") : markdown_cell(keys)) + " |\n";
    }
    return out;
}

std::string window_keys_table() {
    std::string out = "| key | does |\n|---|---|\n";
    for (const Item& key : window_keys())
        out += "| " + markdown_cell(key.term) + " | " + markdown_cell(key.text) + " |\n";
    return out;
}

std::string settings_table() {
    std::string out = "| setting | default | meaning |\n|---|---|---|\n";
    for (const auto& setting : console::detail::setting_table()) {
        // The backticks are put on before the escaping, which is right for tables: there a "|"
        // splits the cell even inside a code span.
        const std::string default_value = setting.default_value.empty()
                                              ? std::string("—")
                                              : "`" + std::string(setting.default_value) + "`";
        out += "| `" + std::string(setting.name) + "` | " + markdown_cell(default_value) + " | " +
               markdown_cell(joined_lines(setting.meaning)) + " |\n";
    }
    return out;
}

// One table of the README. The name and source go into the marker line that finds its place, and
// `table` is called to make the new content.
struct Generated {
    std::string_view name;
    std::string_view source;  // the file of the table it is made from
    std::string (*table)();
};

// Changing a name or source here changes the marker searched for, so the README's marker line has
// to be changed along with it.
constexpr Generated kGenerated[] = {
    {"settings", "console/platform/src/settings_table.cpp", settings_table},
    {"programs", "suite/programs.cpp", programs_table},
    {"window keys", "suite/programs.cpp", window_keys_table},
};

// The tables share this end marker, so it means something only when searched for from a table's
// own start marker. Its newline is part of the match.
constexpr std::string_view kSectionEnd = "<!-- end of the generated table -->\n";

// The README must hold this line exactly, as it is compared as plain text. It also tells a reader
// of the README how to renew the table.
std::string section_start(const Generated& generated) {
    return "<!-- the " + std::string(generated.name) + " table, made from " +
           std::string(generated.source) + " by: cmake --build build --target readme -->\n";
}

}  // namespace

std::optional<std::string> readme_with_tables(std::string_view readme, std::string& problem) {
    // The changes are made in a copy, so if one table's markers are missing the caller gets no
    // half-renewed text.
    std::string out(readme);
    for (const Generated& generated : kGenerated) {
        const std::string start = section_start(generated);
        // Searched for afresh for each table, because a replacement of another length moves
        // everything behind it.
        const std::size_t begin = out.find(start);
        // A start marker that is not found passes its npos on, so the test below catches either
        // marker missing.
        const std::size_t end = begin == std::string::npos ? begin : out.find(kSectionEnd, begin);
        if (end == std::string::npos) {
            problem = "the README lacks the markers of the " + std::string(generated.name) +
                      " table: " + start;
            return std::nullopt;
        }
        // What lies between the markers is replaced and the markers stay, so the result can be fed
        // in again and comes out the same while the tables are unchanged.
        const std::size_t body = begin + start.size();
        out.replace(body, end - body, generated.table());
    }
    return out;
}

}  // namespace suite::docs
