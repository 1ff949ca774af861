// Checks of every field table: numbers unique and in writing order, names unique.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "proto/all_messages.hpp"

namespace {

using namespace vob::proto;

// Collects the numbers a field-table entry claims. An entry with a cases tuple claims every case's
// number, and any other entry claims its single number.
template <class F>
std::vector<std::uint32_t> numbers_of(const F& field) {
    if constexpr (requires { field.cases; }) {
        return vob::proto::apply([](const auto&... c) { return std::vector<std::uint32_t>{c.number...}; }, field.cases);
    } else {
        return {field.number};
    }
}

TEST(FieldTables, NumbersUniqueAndAscendingNamesUnique) {
    std::set<std::string> messages;
    // for_each_message calls this with each message type as the template argument, along with its
    // package. Qualifying the name by package keeps same-named messages of different packages
    // apart.
    testkit::for_each_message([&]<class T>(std::string_view package) {
        const std::string message = std::string(package) + "." + std::string(Describe<T>::name);
        EXPECT_TRUE(messages.insert(message).second) << "listed twice: " << message;
        std::set<std::uint32_t> numbers;
        std::set<std::string_view> names;
        // Starting at 0 lets the first field pass the strictly-less check, since its numbers must
        // be at least 1 anyway.
        std::uint32_t previous_lowest = 0;
        vob::proto::apply(
            [&](const auto&... field) {
                (
                    [&] {
                        // Every number of an entry must be unique across the message, but order is
                        // checked on each entry's lowest number only. For example, fields 1, then
                        // cases 5 and 3, then 4 pass: 1 < 3 < 4.
                        const auto field_numbers = numbers_of(field);
                        for (const auto n : field_numbers) {
                            EXPECT_GE(n, 1u) << message;
                            EXPECT_TRUE(numbers.insert(n).second) << message << " number " << n;
                        }
                        EXPECT_TRUE(names.insert(field.name).second) << message << " field " << field.name;
                        const auto lowest = *std::min_element(field_numbers.begin(), field_numbers.end());
                        EXPECT_LT(previous_lowest, lowest) << message << " field " << field.name;
                        previous_lowest = lowest;
                    }(),
                    ...);
            },
            Describe<T>::fields);
    });
    // A floor on how many messages were visited, so an empty or shortened listing cannot pass all
    // checks vacuously.
    EXPECT_GE(messages.size(), 100u);
}

}  // namespace
