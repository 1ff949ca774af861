// What reading a text as a record gives, as one text: the record written back when it reads,
// the error's display form (message, line and column) when it does not. Tables of cases compare
// against it, so each case is one input and one expected text.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "vob/json/json.hpp"

namespace dsr {

namespace json = vob::json;

template <class T>
std::string outcome(std::string_view text) {
    auto read = json::from_text<T>(text);
    if (!read) return read.error().display();
    return json::to_text(*read);
}

struct Case {
    std::string_view input;
    std::string_view expected;  // the record written back, or the error's display form
};

// Every case of the table, then: what was written reads back to an equal record, both from
// text and from a parsed value.
template <class T>
void check_cases(std::initializer_list<Case> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input));
        EXPECT_EQ(outcome<T>(c.input), c.expected);
        auto first = json::from_text<T>(c.input);
        if (!first) continue;
        const std::string written = json::to_text(*first);
        auto again = json::from_text<T>(written);
        ASSERT_TRUE(again.has_value()) << again.error().display();
        EXPECT_TRUE(*again == *first) << written;
        auto value = json::parse(written);
        ASSERT_TRUE(value.has_value());
        auto from_value = json::from_value<T>(*value);
        ASSERT_TRUE(from_value.has_value()) << from_value.error().display();
        EXPECT_TRUE(*from_value == *first) << written;
    }
}

}  // namespace dsr
