// A Box owns its message: copies are deep, moves hand the message over, and assignment in every
// combination of empty and full boxes (itself included) leaves each box with the right message.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "vob/proto/box.hpp"

namespace {

using vob::proto::Box;

struct Note {
    std::string text;
    friend bool operator==(const Note&, const Note&) = default;
};

Box<Note> boxed(const char* text) { return text ? Box<Note>(Note{text}) : Box<Note>(); }

TEST(Box, AssignmentKeepsEachBoxItsOwnMessage) {
    struct Case {
        const char* target;
        const char* source;
    };
    for (const Case& c : {Case{nullptr, nullptr}, Case{nullptr, "b"}, Case{"a", nullptr}, Case{"a", "b"}}) {
        SCOPED_TRACE(std::string(c.target ? c.target : "empty") + " <- " + (c.source ? c.source : "empty"));
        const Note expected{c.source ? c.source : ""};

        Box<Note> copied = boxed(c.target);
        Box<Note> source = boxed(c.source);
        copied = source;
        EXPECT_EQ(*copied, expected);
        (*source).text += "!";  // the copy does not share the source's message
        EXPECT_EQ(*copied, expected);

        Box<Note> moved = boxed(c.target);
        Box<Note> from = boxed(c.source);
        moved = std::move(from);
        EXPECT_EQ(*moved, expected);
        EXPECT_EQ(*from, Note{});  // a moved-from box is empty
    }
}

TEST(Box, SelfAssignmentKeepsTheMessage) {
    for (const char* text : {static_cast<const char*>(nullptr), "a"}) {
        Box<Note> box = boxed(text);
        Box<Note>& same = box;
        box = same;
        EXPECT_EQ(*box, (Note{text ? text : ""}));
        box = std::move(same);
        EXPECT_EQ(*box, (Note{text ? text : ""}));
    }
}

TEST(Box, ConstructionCopiesAndMovesTheMessage) {
    Box<Note> original = boxed("a");
    Box<Note> copy(original);
    (*original).text = "changed";
    EXPECT_EQ(*copy, Note{"a"});
    Box<Note> moved(std::move(copy));
    EXPECT_EQ(*moved, Note{"a"});
    EXPECT_EQ(*copy, Note{});
    // An empty box reads as the default message without holding one, and mutable access gives it one.
    Box<Note> empty;
    EXPECT_EQ(empty->text, "");
    empty->text = "set";
    EXPECT_EQ(*empty, Note{"set"});
    EXPECT_EQ(*Box<Note>(), Note{});
}

}  // namespace
