// Constant names of descriptions (member keys, variant names) laid out once at compile time,
// quoted and escaped: the writer appends them whole, the typed reader matches keys against them.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>

#include "vob/json/describe.hpp"

namespace vob::json::detail {

// Bytes `text` takes once escaped the way the writer escapes it (append_string).
constexpr std::size_t escaped_size(std::string_view text) {
    std::size_t size = 0;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        size += c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t' ? 2
                : c < 0x20                                                                              ? 6
                                                                                                        : 1;
    }
    return size;
}

// Writes `text` escaped as the writer does at out[at...]; returns the index after it.
template <class Out>
constexpr std::size_t escape_into(Out& out, std::size_t at, std::string_view text) {
    constexpr char hex[] = "0123456789abcdef";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const char* escape = c == '"'    ? "\\\""
                             : c == '\\' ? "\\\\"
                             : c == '\b'  ? "\\b"
                             : c == '\f'  ? "\\f"
                             : c == '\n'  ? "\\n"
                             : c == '\r'  ? "\\r"
                             : c == '\t'  ? "\\t"
                                          : nullptr;
        if (escape) {
            out[at++] = escape[0];
            out[at++] = escape[1];
        } else if (c < 0x20) {
            for (const char e : {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]}) out[at++] = e;
        } else {
            out[at++] = ch;
        }
    }
    return at;
}

// The constant names a description writes (member keys, variant names), each laid out once at
// compile time as `<lead>"<escaped name>":`, so that writing one is a single append. `names` is a
// constexpr function returning a std::array of the names.
template <auto names, char lead>
struct QuotedNames {
    static constexpr auto list = names();
    static constexpr std::size_t count = list.size();
    static constexpr std::size_t total = [] {
        std::size_t size = 0;
        for (const auto name : list) size += escaped_size(name) + 4;
        return size;
    }();
    struct Layout {
        char text[total + 1];
        std::size_t start[count + 1];
    };
    static constexpr Layout layout = [] {
        Layout l{};
        std::size_t at = 0;
        for (std::size_t i = 0; i < count; ++i) {
            l.start[i] = at;
            l.text[at++] = lead;
            l.text[at++] = '"';
            at = escape_into(l.text, at, list[i]);
            l.text[at++] = '"';
            l.text[at++] = ':';
        }
        l.start[count] = at;
        return l;
    }();
    // `<lead>"name":` of the i-th name.
    static constexpr std::string_view with_lead(std::size_t i) {
        return {layout.text + layout.start[i], layout.start[i + 1] - layout.start[i]};
    }
    // `"name":` of the i-th name.
    static constexpr std::string_view without_lead(std::size_t i) { return with_lead(i).substr(1); }
};

template <class T>
constexpr auto member_keys() {
    return std::apply([](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.key...}; },
                      description_of<T>.fields);
}

}  // namespace vob::json::detail
