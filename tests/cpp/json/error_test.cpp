// The two renderings of a JSON error and its conversion to a CompileError.
#include <gtest/gtest.h>

#include <string>

#include "vob/base/error.hpp"
#include "vob/json/json.hpp"

namespace {

namespace json = vob::json;

TEST(JsonError, DisplayAndDebug) {
    // With a line number, display appends " at line L column C", while debug always shows both
    // numbers.
    const json::Error placed{"EOF while parsing a value", 1, 0};
    EXPECT_EQ(placed.display(), "EOF while parsing a value at line 1 column 0");
    EXPECT_EQ(placed.debug(), R"(Error("EOF while parsing a value", line: 1, column: 0))");
    const json::Error unplaced{"invalid type: unit variant, expected newtype variant", 0, 0};
    EXPECT_EQ(unplaced.display(), "invalid type: unit variant, expected newtype variant");
    EXPECT_EQ(unplaced.debug(),
              R"(Error("invalid type: unit variant, expected newtype variant", line: 0, column: 0))");
    // A CompileError takes the display text as its message.
    EXPECT_EQ(vob::error::CompileError::from(placed).message, placed.display());

    // The six-character input fails as a u32 at column 6, its end. The message already shows the
    // string with its quote escaped, and debug escapes quotes and backslashes once more.
    const auto e = json::from_text<std::uint32_t>(R"("a\"b")");
    EXPECT_EQ(e.error().debug(),
              R"(Error("invalid type: string \"a\\\"b\", expected u32", line: 1, column: 6))");
}

TEST(JsonError, DebugEscaping) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain 'quoted' `ticks`", R"("plain 'quoted' `ticks`")"},
        {"q\"b\\", R"("q\"b\\")"},
        {std::string("\0\t\r\n", 4), R"("\0\t\r\n")"},
        {"\x01\x1b\x7f", R"("\u{1}\u{1b}\u{7f}")"},
        {"\xc2\x85\xc2\xa0", R"("\u{85}\u{a0}")"},                       // C1 control, no-break space
        {"e\xcc\x81", R"("e\u{301}")"},                                  // combining acute accent
        {"\xe2\x80\x8b\xe2\x80\xa8", R"("\u{200b}\u{2028}")"},           // format, line separator
        {"\xe2\x80\x8c", R"("\u{200c}")"},                               // grapheme extend (ZWNJ)
        {"\xee\x80\x80\xcd\xb8", R"("\u{e000}\u{378}")"},                // private use, unassigned
        {"\xf3\xa0\x80\xa1", R"("\u{e0021}")"},                          // tag character
        {"\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80", "\"\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\""},
        {"\xff", "\"\xef\xbf\xbd\""},  // not UTF-8: the replacement character
    };
    for (const auto& [text, quoted] : cases) EXPECT_EQ(json::debug_quoted(text), quoted) << quoted;
}

}  // namespace
