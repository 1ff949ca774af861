/*
 * Implements the out-of-line parts of the debug-text writer: byte lists, integer and float
 * formatting, and the cut at the size limit. Numbers and floats go through raw, which checks the
 * bound; byte_list writes straight into the buffer and checks once at the end.
 */
#include "vob/proto/debug.hpp"

#include <cmath>
#include <string>

#include "vob/base/debug_text.hpp"

namespace vob::proto {

// Keeps this limit and the base one equal, so both bound texts at the same length.
static_assert(debug_text_limit == base::debug_text_limit);

void append_debug_quoted(std::string& out, std::string_view text) { base::append_debug_quoted(out, text); }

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
    base::bound_debug_text(out_);
    // Once set, raw, quoted, newline and byte_list write nothing more, so the cut marker stays
    // last.
    full_ = true;
}

void DebugWriter::byte_list(std::string_view bytes) {
    if (full_) return;
    const bool shortened = bytes.size() > debug_bytes_limit;
    // For example, 5000 bytes show bytes 0 to 31 and then ", ... (5000 bytes)".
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
    // Whole values such as 3 print as "3", so ".0" is added; "1e+20" already has an exponent and
    // is left as it is.
    if (text.find_first_of(".e") == std::string_view::npos) raw(".0");
}

}  // namespace detail
}  // namespace vob::proto
