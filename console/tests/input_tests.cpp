#include "text/keyboard.h"
#include "text/line_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace console::detail {
namespace {

using Values = std::vector<InputValue>;
constexpr auto N = ItemKind::number;
constexpr auto S = ItemKind::string;

TEST(NumberPrefix, ReadsTheNumericTextAtTheStart) {
    const std::tuple<std::string_view, float, std::size_t> cases[] = {
        {"5", 5, 1},        {"-12", -12, 3},     {"+7", 7, 2},       {"3.25", 3.25f, 4},
        {".5", 0.5f, 2},    {"-.5", -0.5f, 3},   {"5.", 5, 2},       {"1e3", 1000, 3},
        {"1.5E-2", 0.015f, 6}, {"2D2", 200, 3},  {"12abc", 12, 2},   {"1.2.3", 1.2f, 3},
        {"12E", 12, 3},     {"7e+", 7, 3},       {"abc", 0, 0},      {"-", 0, 0},
        {".", 0, 0},        {"", 0, 0},          {"1e99", 3.4028235e38f, 4},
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
        {"abc", {N}},          // text where a number belongs
        {"12abc", {N}},        // characters that do not belong to the number
        {"1,2", {N}},          // a further item
        {"1,", {N}},           // a comma after the last item
        {"3", {N, N}},         // the line ends before the comma
        {"", {N, N}},
        {"3 4", {N, N}},
        {"a,b", {S}},
        {"\"a\"b", {S}},       // text after the closing quote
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
    const std::string left = extended_key(kScanLeft);
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"a", "b", "c"}, "abc"},
        {{"a", "b", back, "c"}, "ac"},
        {{"a", "b", left}, "a"},
        {{back, "x"}, "x"},
        {{"a", "b", "\x1b", "c"}, "c"},
        {{"a", "\t", "\x01", extended_key(kScanUp), "\x7f", "~"}, "a~"},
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
    EXPECT_EQ(editor.apply(extended_key(kScanDown)).kind, LineEditor::Edit::ignored);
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
        if (editor.apply(std::string(1, static_cast<char>('a' + i % 26))).kind == LineEditor::Edit::appended) ++appended;
    }
    EXPECT_EQ(appended, 255);
    EXPECT_EQ(editor.text().size(), 255u);
    EXPECT_EQ(editor.text().substr(250), "qrstu");
    editor.apply("\b");
    EXPECT_EQ(editor.apply("!").kind, LineEditor::Edit::appended);
    EXPECT_EQ(editor.text().back(), '!');
}

}  // namespace
}  // namespace console::detail
