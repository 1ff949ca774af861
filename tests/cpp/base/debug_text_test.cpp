// The bound on texts shown to people: a text over the limit is cut at a character boundary and
// marked; one within it stays as it is.
#include "vob/base/debug_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using vob::base::bound_debug_text;
using vob::base::debug_text_limit;

const std::string marker = " ... (debug text cut at 1048576 bytes)";

TEST(DebugText, BoundCutsOnlyTextsOverTheLimitAtACharacterBoundary) {
    const std::string e_acute = "\xc3\xa9";
    const std::string emoji = "\xf0\x9f\x98\x80";
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {std::string(debug_text_limit, 'a'), std::string(debug_text_limit, 'a')},
        {std::string(debug_text_limit + 1, 'a'), std::string(debug_text_limit, 'a') + marker},
        {std::string(4 * debug_text_limit, 'b'), std::string(debug_text_limit, 'b') + marker},
        // A two-byte character across the limit goes whole; one ending at it stays.
        {std::string(debug_text_limit - 1, 'a') + e_acute, std::string(debug_text_limit - 1, 'a') + marker},
        {std::string(debug_text_limit - 2, 'a') + e_acute + "z", std::string(debug_text_limit - 2, 'a') + e_acute + marker},
        {std::string(debug_text_limit - 3, 'a') + emoji + "z", std::string(debug_text_limit - 3, 'a') + marker},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        bound_debug_text(text);
        EXPECT_EQ(text.size(), c.expected.size());
        EXPECT_TRUE(text == c.expected) << "input of " << c.text.size() << " bytes";
    }
}

}  // namespace
