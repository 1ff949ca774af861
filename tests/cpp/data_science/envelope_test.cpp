/*
 * Tests reading and writing the versioned envelope of the fixtures' Room and Commit. The envelope
 * is a JSON object with one member, whose key is a version tag and whose value is that version's
 * record. The cases given to check_cases pair each input with either its compact written-back form
 * or the expected message with its place. check_messages covers errors where only the message and
 * the line are compared. Further tests tie the tag read to version_of, check the debug form of
 * errors, and check that the declared tags cover the version range.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "../data_science_records/outcome.hpp"
#include "fixtures.hpp"
#include "support/versions.hpp"

namespace {

using namespace fixtures;

using dsr::check_cases;

const std::string room16 = room_json("v16");
// Drops the seven characters of {"v16": and the final closing brace. What remains is the bare room
// record, to be spliced into other envelopes.
const std::string record16 = room16.substr(7, room16.size() - 8);

// Typed errors (unknown tags, errors inside a version's record) are checked by message here;
// where the reader places them is the JSON reader's own concern.
struct MessageCase {
    std::string input;
    std::string message;
};

template <class T>
void check_messages(std::initializer_list<MessageCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto read = json::from_text<T>(c.input);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().message, c.message);
        EXPECT_EQ(read.error().line, 1u);
    }
}

TEST(Envelope, RoomReading) {
    // A valid envelope comes back compact under its own tag, whatever whitespace surrounded its
    // tokens. Invalid ones carry line and column. For example, a second member is refused at
    // column 61, the end of the first value, whichever tag it names.
    check_cases<Room>({
        // Written back compactly, under the same tag; whitespace between tokens is accepted.
        {room16, room16},
        {" \n{ \"v16\" :\t" + record16 + " }\r\n", room16},
        {room_json("v9"), room_json("v9")},
        // A bare tag carries no room, and the error has no place.
        {R"("v16")", "invalid type: unit variant, expected newtype variant"},
        {R"("v3")", "unknown variant `v3`, expected one of `v9`, `v15`, `v16` at line 1 column 4"},
        // The shape of the envelope itself.
        {"", "EOF while parsing a value at line 1 column 0"},
        {" \t\n ", "EOF while parsing a value at line 2 column 1"},
        {"{}", "expected value at line 1 column 2"},
        {"[]", "expected value at line 1 column 1"},
        {"16", "expected value at line 1 column 1"},
        {R"({1:{}})", "invalid type: integer `1`, expected variant identifier at line 1 column 2"},
        {R"({"v16" {}})", "expected `:` at line 1 column 8"},
        {R"({"v16":)", "EOF while parsing a value at line 1 column 7"},
        {"{\"v16\":" + record16, "EOF while parsing an object at line 1 column 61"},
        // A second member is refused after the first one's value, whatever it names.
        {"{\"v16\":" + record16 + ",\"v15\":" + record16 + "}", "expected value at line 1 column 61"},
        {"{\"v16\":" + record16 + ",\"v16\":" + record16 + "}", "expected value at line 1 column 61"},
        {room16 + " x", "trailing characters at line 1 column 64"},
        {room16 + room16, "trailing characters at line 1 column 63"},
    });
    // Tags are matched character for character: an upper-case V, a leading zero, a trailing space
    // and the undeclared v10 are all refused. A malformed record yields its own reader's message
    // instead.
    check_messages<Room>({
        // Only the versions of the list are accepted, names matched exactly.
        {R"({"v3":{}})", "unknown variant `v3`, expected one of `v9`, `v15`, `v16`"},
        {R"({")" + vob::test_versions::unknown_tag + R"(":{}})",
         "unknown variant `" + vob::test_versions::unknown_tag + "`, expected one of `v9`, `v15`, `v16`"},
        {R"({"V16":{}})", "unknown variant `V16`, expected one of `v9`, `v15`, `v16`"},
        {R"({"v016":{}})", "unknown variant `v016`, expected one of `v9`, `v15`, `v16`"},
        {R"({"v16 ":{}})", "unknown variant `v16 `, expected one of `v9`, `v15`, `v16`"},
        {R"({"v10":{}})", "unknown variant `v10`, expected one of `v9`, `v15`, `v16`"},
        // Errors inside the version's record are its own reader's.
        {R"({"v16":{"id":"0102"}})", "missing field `name`"},
        {R"({"v16":[]})", "invalid length 0, expected struct Room with 4 elements"},
    });
}

TEST(Envelope, CommitReading) {
    const std::string commit16 = commit_json("v16", "c1", "00", "n");
    const std::string record = commit_record("c1", "00", "n");
    // The same envelope rules apply over a commit record, including refusal of a second member and
    // of trailing text.
    check_cases<Commit>({
        {commit16, commit16},
        {"{ \"v16\" : " + record + " }", commit16},
        {R"("v16")", "invalid type: unit variant, expected newtype variant"},
        {"{}", "expected value at line 1 column 2"},
        {"[]", "expected value at line 1 column 1"},
        {"{\"v15\":" + record + ",\"v16\":" + record + "}", "expected value at line 1 column 93"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {commit16 + " {}", "trailing characters at line 1 column 96"},
    });
    check_messages<Commit>({
        {R"({"V16":{}})", "unknown variant `V16`, expected one of `v9`, `v15`, `v16`"},
        {R"({"v3":{}})", "unknown variant `v3`, expected one of `v9`, `v15`, `v16`"},
        {R"({"v16":{"id":"c"}})", "missing field `name`"},
    });
}

TEST(Envelope, HoldsTheVersionOfItsTag) {
    // Each envelope keeps the number of the tag it was read under.
    EXPECT_EQ(ds::version_of(read<Room>(room_json("v9"))), 9u);
    EXPECT_EQ(ds::version_of(read<Room>(room_json("v15"))), 15u);
    EXPECT_EQ(ds::version_of(read<Commit>(commit_json("v16", "c", "00", "n"))), 16u);
}

TEST(Envelope, DebugFormQuotesTheMessage) {
    auto read = json::from_text<Room>(R"("a\"b")");
    ASSERT_FALSE(read.has_value());
    // The debug form escapes the quote inside the message.
    EXPECT_EQ(read.error().debug(),
              R"(Error("unknown variant `a\"b`, expected one of `v9`, `v15`, `v16`", line: 1, column: 6))");
    auto bare = json::from_text<Room>(R"("v9")");
    ASSERT_FALSE(bare.has_value());
    EXPECT_EQ(bare.error().debug(), R"(Error("invalid type: unit variant, expected newtype variant", line: 0, column: 0))");
}

TEST(Envelope, EveryVersionsTagIsDeclared) {
    // The tag count equals latest minus oldest plus one, so each number in the range has one tag,
    // spelled "v" followed by the number.
    ASSERT_EQ(ds::version_tags.size(), ds::latest_version - ds::oldest_version + 1);
    for (unsigned n = ds::oldest_version; n <= ds::latest_version; ++n) {
        EXPECT_EQ(ds::tag_of(n), "v" + std::to_string(n));
    }
}

}  // namespace
