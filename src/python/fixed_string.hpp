// Texts usable as template arguments, so that one table entry can carry a function's name,
// its argument names and its error prefixes at compile time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace vob::python {

template <std::size_t N>
struct FixedString {
    char chars[N]{};

    constexpr FixedString(const char (&text)[N]) { std::copy_n(text, N, chars); }

    constexpr std::string_view view() const { return {chars, N - 1}; }
    constexpr const char* c_str() const { return chars; }
};

// The texts joined, with a terminating NUL, as a static array of characters.
template <FixedString... Parts>
inline constexpr auto joined = [] {
    constexpr std::size_t size = (Parts.view().size() + ... + 1);
    struct {
        char chars[size]{};
    } out;
    std::size_t at = 0;
    ((std::copy_n(Parts.chars, Parts.view().size(), out.chars + at), at += Parts.view().size()), ...);
    return out;
}();

}  // namespace vob::python
