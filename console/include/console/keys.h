// The keys a program compares read_key's and wait_key's answers with. A character key is
// its one character; an extended key (arrows, Home, End, PgUp, PgDn, Ins, Del, F1 to F10)
// is the zero byte followed by the key's PC scan code.
#pragma once

#include <string_view>

namespace console::keys {

// The PC scan codes of the extended keys.
namespace scan {
inline constexpr unsigned char f1 = 59;
inline constexpr unsigned char f2 = 60;
inline constexpr unsigned char f3 = 61;
inline constexpr unsigned char f4 = 62;
inline constexpr unsigned char f5 = 63;
inline constexpr unsigned char f6 = 64;
inline constexpr unsigned char f7 = 65;
inline constexpr unsigned char f8 = 66;
inline constexpr unsigned char f9 = 67;
inline constexpr unsigned char f10 = 68;
inline constexpr unsigned char f12 = 134;  // of the enhanced keyboard; no key string below
inline constexpr unsigned char home = 71;
inline constexpr unsigned char up = 72;
inline constexpr unsigned char pgup = 73;
inline constexpr unsigned char left = 75;
inline constexpr unsigned char right = 77;
inline constexpr unsigned char end = 79;
inline constexpr unsigned char down = 80;
inline constexpr unsigned char pgdn = 81;
inline constexpr unsigned char ins = 82;
inline constexpr unsigned char del = 83;
}  // namespace scan

namespace detail {
template <unsigned char kScan>
inline constexpr char kExtendedKey[] = {'\0', static_cast<char>(kScan)};
}  // namespace detail

// The key string of the extended key with this scan code.
template <unsigned char kScan>
inline constexpr std::string_view extended{detail::kExtendedKey<kScan>, 2};

inline constexpr std::string_view up = extended<scan::up>;
inline constexpr std::string_view down = extended<scan::down>;
inline constexpr std::string_view left = extended<scan::left>;
inline constexpr std::string_view right = extended<scan::right>;
inline constexpr std::string_view home = extended<scan::home>;
inline constexpr std::string_view end = extended<scan::end>;
inline constexpr std::string_view pgup = extended<scan::pgup>;
inline constexpr std::string_view pgdn = extended<scan::pgdn>;
inline constexpr std::string_view ins = extended<scan::ins>;
inline constexpr std::string_view del = extended<scan::del>;
inline constexpr std::string_view f1 = extended<scan::f1>;
inline constexpr std::string_view f2 = extended<scan::f2>;
inline constexpr std::string_view f3 = extended<scan::f3>;
inline constexpr std::string_view f4 = extended<scan::f4>;
inline constexpr std::string_view f5 = extended<scan::f5>;
inline constexpr std::string_view f6 = extended<scan::f6>;
inline constexpr std::string_view f7 = extended<scan::f7>;
inline constexpr std::string_view f8 = extended<scan::f8>;
inline constexpr std::string_view f9 = extended<scan::f9>;
inline constexpr std::string_view f10 = extended<scan::f10>;

inline constexpr std::string_view enter = "\r";
inline constexpr std::string_view esc = "\x1b";
inline constexpr std::string_view space = " ";
inline constexpr std::string_view backspace = "\b";
inline constexpr std::string_view tab = "\t";

}  // namespace console::keys
