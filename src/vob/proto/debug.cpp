#include "vob/proto/debug.hpp"

#include <cmath>
#include <string>

namespace vob::proto {

void append_debug_quoted(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    out += "\\u{";
                    if (byte >= 0x10) out += hex[byte >> 4];
                    out += hex[byte & 0xf];
                    out += '}';
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

std::string debug_list(std::span<const std::string> list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += ", ";
        append_debug_quoted(out, list[i]);
    }
    out += ']';
    return out;
}

namespace detail {

void DebugWriter::cut() {
    std::size_t size = debug_text_limit;
    // Not inside a UTF-8 sequence: back to the first byte of the character at the limit.
    while (size > 0 && (static_cast<unsigned char>(out_[size]) & 0xC0) == 0x80) --size;
    out_.resize(size);
    out_ += " ... (debug text cut at ";
    out_ += std::to_string(debug_text_limit);
    out_ += " bytes)";
    full_ = true;
}

void DebugWriter::byte_list(std::string_view bytes) {
    if (full_) return;
    const bool shortened = bytes.size() > debug_bytes_limit;
    const std::size_t shown = shortened ? debug_bytes_shown : bytes.size();
    out_ += '[';
    char buffer[8];
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) out_ += ", ";
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<unsigned char>(bytes[i]));
        out_.append(buffer, result.ptr);
    }
    if (shortened) {
        out_ += ", ... (";
        out_ += std::to_string(bytes.size());
        out_ += " bytes)";
    }
    out_ += ']';
    bound();
}

void DebugWriter::number(std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    raw(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

void DebugWriter::number(std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    raw(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

void DebugWriter::floating(float value) {
    if (std::isnan(value)) {
        raw("NaN");
        return;
    }
    if (std::isinf(value)) {
        raw(value < 0 ? "-inf" : "inf");
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    raw(text);
    if (text.find_first_of(".e") == std::string_view::npos) raw(".0");
}

}  // namespace detail
}  // namespace vob::proto
