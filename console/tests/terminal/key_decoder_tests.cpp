/*
 * Checks how the bytes a terminal sends become keys. The small builders make the expected
 * TerminalKey values, and expect_decoded compares them with what a new KeyDecoder returns from one
 * feed. The later tests keep one decoder over several calls, because it holds an unfinished
 * sequence until more bytes come or flush ends the wait. The terminal's kind matters, as the same
 * bytes can mean different keys.
 */
#include "backend/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace console::detail {
namespace {

// The flags go in the order shift, ctrl, alt, so press(key, false, true) is Ctrl with the key. The
// kind keeps its default, which stands for a key press.
TerminalKey press(PcKey key, bool shift = false, bool ctrl = false, bool alt = false) {
    TerminalKey out;
    out.press = {.key = key, .shift = shift, .ctrl = ctrl, .alt = alt};
    return out;
}

TerminalKey letter(char ch, bool ctrl, bool alt) {
    TerminalKey out = press(PcKey::letter, false, ctrl, alt);
    out.press.letter = ch;
    return out;
}

TerminalKey text(std::string s) {
    TerminalKey out;
    out.kind = TerminalKey::Kind::text;
    out.text = std::move(s);
    return out;
}

// Keeps the press of Ctrl+Z and changes the kind alone, so a suspend still tells which key made
// it.
TerminalKey suspend() {
    TerminalKey out = letter('z', true, false);
    out.kind = TerminalKey::Kind::suspend;
    return out;
}

struct Case {
    std::string_view bytes;
    std::vector<TerminalKey> keys;
};

void expect_decoded(TerminalKind kind, const std::vector<Case>& cases) {
    for (const auto& [bytes, keys] : cases) {
        // A new decoder for each case, so that bytes held back by one cannot change the next.
        KeyDecoder decoder(kind);
        EXPECT_EQ(decoder.feed(bytes), keys) << testing::PrintToString(std::string(bytes));
        EXPECT_FALSE(decoder.waiting()) << testing::PrintToString(std::string(bytes));
    }
}

// clang-format off
TEST(TerminalKeys, XtermLikeSequences) {
    // The modifier parameter is 1 plus shift 1, alt 2 and ctrl 4: in 1;5P the 5 is 1 + 4, Ctrl+F1,
    // and in 1;3A the 3 is 1 + 2, Alt+Up.
    expect_decoded(TerminalKind::xterm, {
        {"\x1b[A\x1b[B\x1b[C\x1b[D", {press(PcKey::up), press(PcKey::down), press(PcKey::right), press(PcKey::left)}},
        {"\x1bOA\x1bOD", {press(PcKey::up), press(PcKey::left)}},
        {"\x1b[H\x1b[F\x1bOH\x1bOF", {press(PcKey::home), press(PcKey::end), press(PcKey::home), press(PcKey::end)}},
        {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {press(PcKey::page_up), press(PcKey::page_down), press(PcKey::insert), press(PcKey::del)}},
        {"\x1bOP\x1bOS\x1b[15~\x1b[17~\x1b[21~\x1b[24~", {press(PcKey::f1), press(PcKey::f4), press(PcKey::f5), press(PcKey::f6), press(PcKey::f10), press(PcKey::f12)}},
        {"\x1b[11~\x1b[14~", {press(PcKey::f1), press(PcKey::f4)}},
        {"\x1b[1;5P\x1b[18;5~\x1b[1;3A\x1b[1;2D", {press(PcKey::f1, false, true), press(PcKey::f7, false, true),
                                                  press(PcKey::up, false, false, true), press(PcKey::left, true)}},
        {"\x1bOp\x1bOy\x1bOM\x1bOk", {press(PcKey::kp0), press(PcKey::kp9), press(PcKey::kp_enter), press(PcKey::kp_plus)}},
        {"\x1b[Z", {press(PcKey::tab, true)}},
        // The kitty keyboard protocol: Esc, Ctrl and Alt with letters, Pause.
        {"\x1b[27u\x1b[99;5u\x1b[120;3u\x1b[57362;3u", {press(PcKey::escape), letter('c', true, false),
                                                      letter('x', false, true), press(PcKey::pause, false, false, true)}},
        // A sequence of no key is dropped whole.
        {"\x1b[99;99Xq", {text("q")}},
    });
}

TEST(TerminalKeys, LinuxConsoleSequences) {
    // Esc O S is the keypad's minus here but F4 for the other two kinds, so the kind must be known
    // before decoding.
    expect_decoded(TerminalKind::linux_console, {
        {"\x1b[[A\x1b[[E\x1b[17~\x1b[24~", {press(PcKey::f1), press(PcKey::f5), press(PcKey::f6), press(PcKey::f12)}},
        {"\x1b[25~\x1b[34~", {press(PcKey::f1, true), press(PcKey::f8, true)}},
        {"\x1b[1~\x1b[4~\x1b[A", {press(PcKey::home), press(PcKey::end), press(PcKey::up)}},
        {"\x1bOl\x1bOS", {press(PcKey::kp_plus), press(PcKey::kp_minus)}},
    });
}

TEST(TerminalKeys, Vt220Sequences) {
    expect_decoded(TerminalKind::vt220, {
        {"\x1b[1~\x1b[4~", {press(PcKey::home), press(PcKey::end)}},
        {"\x1bOP\x1bOS\x1b[17~\x1b[23~", {press(PcKey::f1), press(PcKey::f4), press(PcKey::f6), press(PcKey::f11)}},
        {"\x1bOl\x1bOm\x1bOn", {press(PcKey::kp_plus), press(PcKey::kp_minus), press(PcKey::kp_period)}},
    });
}

TEST(TerminalKeys, TextControlsAndAlt) {
    // A control byte plus 0x60 gives its letter, 0x03 being Ctrl+C, but tab, enter and backspace
    // come first as keys of their own. An Esc before a key or a whole sequence adds Alt.
    expect_decoded(TerminalKind::xterm, {
        {"ab", {text("a"), text("b")}},
        {"\xd0\xb4\xd0\x94", {text("\xd0\xb4"), text("\xd0\x94")}},  // Russian letters
        {"\r\t\x7f", {press(PcKey::enter), press(PcKey::tab), press(PcKey::backspace)}},
        {"\x03\x01", {letter('c', true, false), letter('a', true, false)}},
        {"\x1a", {suspend()}},
        {"\x1bx\x1b\r", {letter('x', false, true), press(PcKey::enter, false, false, true)}},
        {"\x1b\x1b[A", {press(PcKey::up, false, false, true)}},
    });
}
// clang-format on

// Backspace sends the terminal's erase character; Ctrl+Backspace the other of DEL and Ctrl+H.
TEST(TerminalKeys, CtrlBackspaceIsTheOtherOfDelAndCtrlH) {
    const TerminalKey backspace = press(PcKey::backspace);
    const TerminalKey ctrl_backspace = press(PcKey::backspace, false, true);
    // With 0x15 as the erase character neither byte is the terminal's own, and both stay a plain
    // Backspace.
    for (const auto& [erase, del, ctrl_h] :
         {std::tuple{0x7F, backspace, ctrl_backspace}, std::tuple{0x08, ctrl_backspace, backspace},
          std::tuple{0x15, backspace, backspace}}) {
        KeyDecoder decoder(TerminalKind::xterm);
        decoder.set_erase(static_cast<unsigned char>(erase));
        EXPECT_EQ(decoder.feed("\x7f\x08"), (std::vector<TerminalKey>{del, ctrl_h})) << erase;
    }
}

TEST(TerminalKeys, EscAloneIsTheEscKeyAfterThePause) {
    KeyDecoder decoder(TerminalKind::xterm);
    EXPECT_TRUE(decoder.feed("\x1b").empty());
    EXPECT_TRUE(decoder.waiting());
    // Esc may also begin a sequence, so feed holds it back. The caller flushes once nothing has
    // followed, and the held byte becomes the key.
    EXPECT_EQ(decoder.flush(), std::vector{press(PcKey::escape)});
    EXPECT_FALSE(decoder.waiting());
}

TEST(TerminalKeys, ASequenceSplitAcrossReadsIsOneKey) {
    KeyDecoder decoder(TerminalKind::xterm);
    EXPECT_TRUE(decoder.feed("\x1b[2").empty());
    EXPECT_TRUE(decoder.waiting());
    // The halves join to Esc [ 2 0 ~, which is F9. A character of two UTF-8 bytes is held back in
    // the same way below.
    EXPECT_EQ(decoder.feed("0~"), std::vector{press(PcKey::f9)});
    EXPECT_TRUE(decoder.feed("\xd0").empty());
    EXPECT_EQ(decoder.feed("\xb4"), std::vector{text("\xd0\xb4")});
}

TEST(TerminalKeys, KindFromTerm) {
    for (const auto& [term, kind] :
         {std::pair{"linux", TerminalKind::linux_console}, std::pair{"vt220", TerminalKind::vt220},
          std::pair{"xterm-256color", TerminalKind::xterm},
          std::pair{"tmux-256color", TerminalKind::xterm}})
        EXPECT_EQ(terminal_kind_of(term), kind) << term;
}

}  // namespace
}  // namespace console::detail
