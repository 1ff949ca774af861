// What every fuzz target shares: a check that stops the run with a message (the fuzzer then keeps
// the input as a crash), and the split of one input into a selector line and argument parts.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace vob::fuzz {

// Stops the run when an invariant does not hold. Sanitizer reports come on their own; these are
// the properties the code promises beyond memory safety (round trips, agreeing readers).
[[noreturn]] inline void violated(const char* what, std::string_view detail, const char* file, int line) {
    std::fprintf(stderr, "\n%s:%d: invariant violated: %s\n", file, line, what);
    if (!detail.empty()) {
        std::fprintf(stderr, "  detail (%zu bytes): %.*s\n", detail.size(),
                     static_cast<int>(detail.size() > 2000 ? 2000 : detail.size()), detail.data());
    }
    std::abort();
}

#define VOB_FUZZ_CHECK(condition, detail)                                                   \
    do {                                                                                    \
        if (!(condition)) ::vob::fuzz::violated(#condition, (detail), __FILE__, __LINE__); \
    } while (false)

inline std::string_view as_text(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// An input of the form "<name>\n<rest>": the name selects what the rest is read as. Without a
// line feed the whole input is the name and the rest is empty.
struct Selected {
    std::string_view name;
    std::string_view rest;
};

inline Selected select(std::string_view input) {
    const auto newline = input.find('\n');
    if (newline == std::string_view::npos) return {input, {}};
    return {input.substr(0, newline), input.substr(newline + 1)};
}

// The index of `name` in `names`; a name that is not listed picks by its first byte, so that every
// input reaches some entry.
template <class Names>
std::size_t pick(std::string_view name, const Names& names) {
    for (std::size_t i = 0; i < std::size(names); ++i) {
        if (names[i] == name) return i;
    }
    const unsigned first = name.empty() ? 0 : static_cast<unsigned char>(name.front());
    return first % std::size(names);
}

// The argument parts of an input, separated by the byte 0x1E (record separator), which never
// stands unescaped in JSON text. Missing parts are empty.
inline std::vector<std::string_view> parts(std::string_view rest, std::size_t count) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < count) {
        const auto separator = rest.find('\x1e');
        if (separator == std::string_view::npos) break;
        out.push_back(rest.substr(0, separator));
        rest.remove_prefix(separator + 1);
    }
    out.push_back(rest);
    out.resize(count);
    return out;
}

}  // namespace vob::fuzz
