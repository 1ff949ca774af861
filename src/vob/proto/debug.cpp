#include "vob/proto/debug.hpp"

#include <cmath>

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

namespace detail {

void DebugWriter::byte_list(std::string_view bytes) {
    out_ += '[';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out_ += ", ";
        number(static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])));
    }
    out_ += ']';
}

void DebugWriter::number(std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
}

void DebugWriter::number(std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
}

void DebugWriter::floating(float value) {
    if (std::isnan(value)) {
        out_ += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out_ += value < 0 ? "-inf" : "inf";
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out_ += text;
    if (text.find_first_of(".e") == std::string_view::npos) out_ += ".0";
}

}  // namespace detail
}  // namespace vob::proto
