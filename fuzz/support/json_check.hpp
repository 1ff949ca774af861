// The checks of every JSON target, for any described type T:
//  - an error has a message and a place inside the text (or none);
//  - what reads writes a text that reads again and writes the same text (the round trip is
//    stable after one step);
//  - the text reader and the reader from a parsed value agree: when the text parses as a value,
//    both read or both refuse, and what they read is written the same.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/check.hpp"
#include "vob/base/error.hpp"
#include "vob/json/json.hpp"

namespace vob::fuzz {

inline void check_json_error(const json::Error& e, std::string_view text) {
    VOB_FUZZ_CHECK(!e.message.empty(), text);
    (void)e.display();
    (void)e.debug();
    (void)error::CompileError::from(e);
    if (!e.has_position()) return;
    const std::size_t lines = 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    VOB_FUZZ_CHECK(e.line <= lines, e.display());
    VOB_FUZZ_CHECK(e.column <= text.size(), e.display());
}

template <class T>
void check_json(std::string_view text) {
    const auto read = json::from_text<T>(text);
    if (!read) check_json_error(read.error(), text);

    const auto value = json::parse(text);
    if (value) {
        const auto from_value = json::from_value<T>(*value);
        if (!from_value) VOB_FUZZ_CHECK(!from_value.error().message.empty(), text);
        VOB_FUZZ_CHECK(read.has_value() == from_value.has_value(),
                       std::string(text) + "\n  text: " + (read ? json::to_text(*read) : read.error().display()) +
                           "\n  value: " + (from_value ? json::to_text(*from_value) : from_value.error().display()));
        if (read) VOB_FUZZ_CHECK(json::to_text(*read) == json::to_text(*from_value), text);
    }
    if (!read) return;

    const std::string written = json::to_text(*read);
    const auto again = json::from_text<T>(written);
    VOB_FUZZ_CHECK(again.has_value(), written + "\n  " + (again ? std::string() : again.error().display()));
    VOB_FUZZ_CHECK(json::to_text(*again) == written, written + "\n  then " + json::to_text(*again));
    const auto written_value = json::parse(written);
    VOB_FUZZ_CHECK(written_value.has_value(), written);
    const auto again_from_value = json::from_value<T>(*written_value);
    VOB_FUZZ_CHECK(again_from_value.has_value(), written);
    VOB_FUZZ_CHECK(json::to_text(*again_from_value) == written, written);
}

// A list of described types checked by name: "<TypeName>\n<JSON text>".
template <class... Ts>
struct JsonTypes {
    template <std::size_t N>
    static void run(std::string_view input, const std::string_view (&names)[N]) {
        static_assert(N == sizeof...(Ts), "one name per type");
        const auto [name, text] = select(input);
        const std::size_t chosen = pick(name, names);
        std::size_t i = 0;
        ((i++ == chosen ? check_json<Ts>(text) : void()), ...);
    }
};

}  // namespace vob::fuzz
