// Bounds of the debug text: long byte strings show their first bytes and their length, and the
// whole text stops at debug_text_limit with a marker, so that an error quoting a large message
// stays readable and small.
#include <gtest/gtest.h>

#include <string>

#include "vob/proto/codec.hpp"
#include "vob/proto/debug.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace {

using namespace vob::proto;
using namespace vob::proto::data_room;

// The bytes 0, 1, 2, ... (modulo 256), `size` of them.
std::string counting(std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size; ++i) out += static_cast<char>(i % 256);
    return out;
}

// "[0, 1, ..., n-1" without the closing bracket.
std::string listed(std::size_t n) {
    std::string out = "[";
    for (std::size_t i = 0; i < n; ++i) out += (i > 0 ? ", " : "") + std::to_string(i % 256);
    return out;
}

const std::string marker = " ... (debug text cut at 1048576 bytes)";

TEST(DebugBounds, ByteStringsBeyond1024BytesShowTheirStartAndLength) {
    struct Case {
        std::size_t size;
        std::string shown;
    };
    const Case cases[] = {
        {1023, listed(1023) + "]"},
        {1024, listed(1024) + "]"},
        {1025, listed(32) + ", ... (1025 bytes)]"},
        {1'250'000, listed(32) + ", ... (1250000 bytes)]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const PkiPolicy policy{.root_certificate_pem = counting(c.size)};
        EXPECT_EQ(debug_text(policy), "PkiPolicy { root_certificate_pem: " + c.shown + " }");
        EXPECT_EQ(debug_text_pretty(policy), "PkiPolicy {\n    root_certificate_pem: " + c.shown + ",\n}");
    }
}

TEST(DebugBounds, TextsStopAtTheLimitWithAMarker) {
    struct Case {
        const char* name;
        DataRoom room;
        std::string start;       // what the text begins with
        std::size_t kept;        // bytes before the marker
    };
    DataRoomConfiguration many;
    for (int i = 0; i < 100'000; ++i) many.elements.push_back({.id = "element " + std::to_string(i)});
    // "DataRoom { id: \"" is 16 bytes: after one more ASCII byte the limit falls inside a
    // two-byte character, which is left out whole.
    std::string accented = "x";
    for (int i = 0; i < 600'000; ++i) accented += "\xc3\xa9";
    const Case cases[] = {
        {"a long text", DataRoom{.id = std::string(2'000'000, 'a')}, "DataRoom { id: \"aaaa", debug_text_limit},
        {"a character across the limit", DataRoom{.id = accented}, "DataRoom { id: \"x\xc3\xa9", debug_text_limit - 1},
        {"many elements", DataRoom{.initial_configuration = many},
         "DataRoom { id: \"\", name: \"\", description: \"\", governance_protocol: None, initial_configuration: "
         "Some(DataRoomConfiguration { elements: [ConfigurationElement { id: \"element 0\", element: None }, ",
         debug_text_limit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& text : {debug_text(c.room), debug_text_pretty(c.room)}) {
            EXPECT_EQ(text.size(), c.kept + marker.size());
            EXPECT_TRUE(text.ends_with(marker));
            EXPECT_TRUE(detail::is_utf8(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
        }
        EXPECT_TRUE(debug_text(c.room).starts_with(c.start));
        // A list of rooms, and a tuple, share the one limit.
        EXPECT_EQ(debug_text(std::vector{c.room, c.room}).size(), debug_text_limit + marker.size());
    }
}

TEST(DebugBounds, TextsUpToTheLimitAreWholeAndUnmarked) {
    const DataRoom room{.id = std::string(debug_text_limit - 102, 'a')};
    const std::string text = debug_text(room);
    EXPECT_EQ(text.size(), debug_text_limit);
    EXPECT_TRUE(text.ends_with("initial_configuration: None }"));
}

}  // namespace
