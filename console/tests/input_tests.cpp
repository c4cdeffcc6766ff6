#include <console/testing.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "session/console_state.h"
#include "text/keyboard.h"
#include "text/line_input.h"

namespace console::detail {
namespace {

using Values = std::vector<InputValue>;
constexpr auto N = ItemKind::number;
constexpr auto S = ItemKind::string;

TEST(NumberPrefix, ReadsTheNumericTextAtTheStart) {
    const std::tuple<std::string_view, float, std::size_t> cases[] = {
        {"5", 5, 1},
        {"-12", -12, 3},
        {"+7", 7, 2},
        {"3.25", 3.25f, 4},
        {".5", 0.5f, 2},
        {"-.5", -0.5f, 3},
        {"5.", 5, 2},
        {"1e3", 1000, 3},
        {"1.5E-2", 0.015f, 6},
        {"2D2", 200, 3},
        {"12abc", 12, 2},
        {"1.2.3", 1.2f, 3},
        {"12E", 12, 3},
        {"7e+", 7, 3},
        {"abc", 0, 0},
        {"-", 0, 0},
        {".", 0, 0},
        {"", 0, 0},
        {"1e99", 3.4028235e38f, 4},
        {"-1e99", -3.4028235e38f, 5},
    };
    for (const auto& [text, value, length] : cases) {
        const auto got = read_number_prefix(text);
        EXPECT_FLOAT_EQ(got.value, value) << text;
        EXPECT_EQ(got.length, length) << text;
    }
}

struct SplitCase {
    std::string_view line;
    std::vector<ItemKind> items;
    Values want;
};

TEST(SplitItems, TakesWhateverWasTyped) {
    const SplitCase cases[] = {
        {"5", {N}, {5.0f}},
        {"  42  ", {N}, {42.0f}},
        {"abc", {N}, {0.0f}},
        {"", {N}, {0.0f}},
        {"", {S}, {std::string{}}},
        {"hello, world", {S}, {std::string{"hello"}}},
        {"  two words  ", {S}, {std::string{"two words"}}},
        {"\"a, b\"", {S}, {std::string{"a, b"}}},
        {"\"open", {S}, {std::string{"open"}}},
        {"3,4", {N, N}, {3.0f, 4.0f}},
        {"3 , 4", {N, N}, {3.0f, 4.0f}},
        {"3 4", {N, N}, {3.0f, 4.0f}},
        {"3", {N, N, S}, {3.0f, 0.0f, std::string{}}},
        {"1,2,3,4", {N, N}, {1.0f, 2.0f}},
        {"Bob,17", {S, N}, {std::string{"Bob"}, 17.0f}},
        {"\"Bob\" ,17", {S, N}, {std::string{"Bob"}, 17.0f}},
        {",5", {S, N}, {std::string{}, 5.0f}},
        {"12abc,5", {N, N}, {12.0f, 0.0f}},
        {"\t-1.5e1", {N}, {-15.0f}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_items(c.line, c.items), c.want) << c.line;
}

TEST(ParseItemsStrict, AcceptsEntriesThatFit) {
    const SplitCase cases[] = {
        {"5", {N}, {5.0f}},
        {" 5 ", {N}, {5.0f}},
        {"", {N}, {0.0f}},
        {"", {S}, {std::string{}}},
        {"3,4", {N, N}, {3.0f, 4.0f}},
        {" 3 , 4 ", {N, N}, {3.0f, 4.0f}},
        {"3,", {N, N}, {3.0f, 0.0f}},
        {"Bob,17", {S, N}, {std::string{"Bob"}, 17.0f}},
        {"\"a, b\",2", {S, N}, {std::string{"a, b"}, 2.0f}},
        {"two words", {S}, {std::string{"two words"}}},
    };
    for (const auto& c : cases) {
        const auto got = parse_items_strict(c.line, c.items);
        ASSERT_TRUE(got.has_value()) << c.line;
        EXPECT_EQ(*got, c.want) << c.line;
    }
}

TEST(ParseItemsStrict, RefusesEntriesThatDoNotFit) {
    const std::pair<std::string_view, std::vector<ItemKind>> cases[] = {
        {"abc", {N}},    // text where a number belongs
        {"12abc", {N}},  // characters that do not belong to the number
        {"1,2", {N}},    // a further item
        {"1,", {N}},     // a comma after the last item
        {"3", {N, N}},   // the line ends before the comma
        {"", {N, N}},    {"3 4", {N, N}},
        {"a,b", {S}},    {"\"a\"b", {S}},  // text after the closing quote
        {"x,5", {N, N}},
    };
    for (const auto& [line, items] : cases) {
        EXPECT_FALSE(parse_items_strict(line, items).has_value()) << line;
    }
}

std::string type_keys(LineEditor& editor, const std::vector<std::string>& keys) {
    for (const auto& key : keys) editor.apply(key);
    return editor.text();
}

TEST(LineEditor, EditingKeys) {
    const std::string back{"\b"};
    const std::string left = extended_key(console::keys::scan::left);
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"a", "b", "c"}, "abc"},
        {{"a", "b", back, "c"}, "ac"},
        {{"a", "b", left}, "a"},
        {{back, "x"}, "x"},
        {{"a", "b", "\x1b", "c"}, "c"},
        {{"a", "\t", "\x01", extended_key(console::keys::scan::up), "\x7f", "~"}, "a~"},
    };
    for (const auto& [keys, want] : cases) {
        LineEditor editor;
        EXPECT_EQ(type_keys(editor, keys), want);
    }
}

TEST(LineEditor, ReportsWhatToShow) {
    LineEditor editor;
    EXPECT_EQ(editor.apply("x").kind, LineEditor::Edit::appended);
    EXPECT_EQ(editor.apply("y").kind, LineEditor::Edit::appended);
    EXPECT_EQ(editor.apply(extended_key(console::keys::scan::down)).kind,
              LineEditor::Edit::ignored);
    const auto esc = editor.apply("\x1b");
    EXPECT_EQ(esc.kind, LineEditor::Edit::erased);
    EXPECT_EQ(esc.erased_count, 2u);
    EXPECT_EQ(editor.apply("\b").kind, LineEditor::Edit::ignored);  // nothing to remove
    EXPECT_EQ(editor.apply("\r").kind, LineEditor::Edit::finished);
}

TEST(LineEditor, KeepsAtMost255Characters) {
    LineEditor editor;
    int appended = 0;
    for (int i = 0; i < 300; ++i) {
        if (editor.apply(std::string(1, static_cast<char>('a' + i % 26))).kind ==
            LineEditor::Edit::appended)
            ++appended;
    }
    EXPECT_EQ(appended, 255);
    EXPECT_EQ(editor.text().size(), 255u);
    EXPECT_EQ(editor.text().substr(250), "qrstu");
    editor.apply("\b");
    EXPECT_EQ(editor.apply("!").kind, LineEditor::Edit::appended);
    EXPECT_EQ(editor.text().back(), '!');
}

// --- input_line on the headless console, typed through a key script --------------------

testing::RunResult run(std::string_view script, std::function<void(Console&)> body,
                       Variant variant = Variant::one) {
    return testing::run_scripted({"input_test", variant}, std::move(body), script);
}

std::string trimmed(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

struct EntryCase {
    std::string_view script;
    std::vector<ItemKind> items;
    Values want;
    std::string_view row1;  // the prompt and the echo as they stay on the screen
};

TEST(InputLine, VariantOneEditsAndSplits) {
    const EntryCase cases[] = {
        {"type abc\\r", {N}, {0.0f}, "Cell? abc"},
        {"type 7\\r", {N}, {7.0f}, "Cell? 7"},
        {"type hello, world\\r", {S}, {std::string{"hello"}}, "Cell? hello, world"},
        {"type ab\\bc\\r", {S}, {std::string{"ac"}}, "Cell? ac"},
        {"type ab\nkey left\ntype c\\r", {S}, {std::string{"ac"}}, "Cell? ac"},
        {"type abc\\ex\\r", {S}, {std::string{"x"}}, "Cell? x"},
        {"type \\b\\b1\\r", {N}, {1.0f}, "Cell? 1"},
        {"key up down f1 home\ntype 2\\r", {N}, {2.0f}, "Cell? 2"},
        {"type 3,4\\r", {N, N}, {3.0f, 4.0f}, "Cell? 3,4"},
        {"type 3\\r", {N, S}, {3.0f, std::string{}}, "Cell? 3"},
        {"type \\r", {N}, {0.0f}, "Cell?"},
    };
    for (const auto& c : cases) {
        Values got;
        std::pair<int, int> cursor;
        const auto r = run(c.script, [&](Console& console) {
            got = console.input_line("Cell", c.items);
            cursor = {state_of(console).text.row, state_of(console).text.column};
        });
        EXPECT_EQ(r.exit_code, 0) << c.script;
        EXPECT_EQ(got, c.want) << c.script;
        EXPECT_EQ(trimmed(r.final_screen.row(1)), c.row1) << c.script;
        EXPECT_EQ(cursor, (std::pair{2, 1})) << c.script;
    }
}

TEST(InputLine, PromptAlone) {
    std::string got;
    const auto r = run("type x\\r", [&](Console& c) {
        constexpr ItemKind kOne[] = {ItemKind::string};
        got = std::get<std::string>(c.input_line("> ", kOne, false).front());
    });
    EXPECT_EQ(got, "x");
    EXPECT_EQ(trimmed(r.final_screen.row(1)), "> x");
}

TEST(InputLine, AnEntryOf300CharactersKeeps255) {
    std::string got;
    const auto r =
        run("type " + std::string(300, 'w') + "\\r", [&](Console& c) { got = c.input_string(); });
    EXPECT_EQ(got, std::string(255, 'w'));
    // "? " and 255 echoed characters: three full rows and 17 characters of the fourth.
    EXPECT_EQ(r.final_screen.row(1), "? " + std::string(78, 'w'));
    EXPECT_EQ(r.final_screen.row(3), std::string(80, 'w'));
    EXPECT_EQ(trimmed(r.final_screen.row(4)), std::string(17, 'w'));
}

// The echo wraps onto the next row; erasing goes back across the row boundary.
TEST(InputLine, ErasingAcrossARowBoundary) {
    const auto r = run("type " + std::string(79, 'e') + "\\b\\b\nsnap erased\ntype \\r",
                       [&](Console& c) { c.input_string(); });
    ASSERT_EQ(r.snaps.size(), 1u);
    const auto& erased = r.snaps[0].second;
    EXPECT_EQ(trimmed(erased.row(1)), "? " + std::string(77, 'e'));
    EXPECT_EQ(trimmed(erased.row(2)), "");
}

// Erasing after the echo scrolled the screen takes off the right characters.
TEST(InputLine, ErasingAfterTheEchoScrolled) {
    const auto r = run("type abcdef\\b\\b\\b\\b\\r", [](Console& c) {
        c.locate(24, 76);
        c.input_string();
    });
    // "? abc" fills 76..80 of row 24 and "def" goes on the next row, which scrolls the
    // screen once; the fourth Backspace finds "c" a row higher, on row 23.
    EXPECT_EQ(r.final_screen.row(23).substr(75), "? ab ");
    EXPECT_EQ(trimmed(r.final_screen.row(24)), "");
}

TEST(InputLine, CursorShownOnlyWhileEditing) {
    bool after = true;
    run("type 1\\r", [&](Console& c) {
        c.input_number();
        after = state_of(c).text.cursor_visible;
    });
    EXPECT_FALSE(after);
}

TEST(InputLine, BreakWhileEditingEndsTheProgram) {
    for (const std::string_view script : {"type 12", "type 12\nkey ctrl-break\ntype 3\\r"}) {
        bool went_on = false;
        const auto r = run(script, [&](Console& c) {
            c.input_number();
            went_on = true;
        });
        EXPECT_EQ(r.exit_code, 0) << script;
        EXPECT_FALSE(went_on) << script;
    }
}

TEST(InputLine, VariantTwoRedoFromStart) {
    Values got;
    const auto r = run(
        "type abc\\r\ntype 3\\r\ntype 3,4\\r",
        [&](Console& c) {
            got = c.input_line("Angle", std::vector{N, N});
        },
        Variant::two);
    EXPECT_EQ(got, (Values{3.0f, 4.0f}));
    const std::vector<std::string> want{"Angle? abc",      "Redo from start", "Angle? 3",
                                        "Redo from start", "Angle? 3,4",      ""};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(trimmed(r.final_screen.row(static_cast<int>(i + 1))), want[i]) << i;
    }
}

TEST(InputLine, VariantTwoAcceptsAnEmptyLineForOneItem) {
    float got = -1;
    const auto r = run(
        "type \\r", [&](Console& c) { got = c.input_number("Distance"); }, Variant::two);
    EXPECT_EQ(got, 0.0f);
    EXPECT_EQ(trimmed(r.final_screen.row(2)), "");
}

}  // namespace
}  // namespace console::detail
