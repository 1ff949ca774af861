/*
 * Formats a json::Error as text: the display form, the debug form, and the message that
 * CompileError takes.
 */
#include "vob/json/error.hpp"

#include "vob/base/debug_text.hpp"

namespace vob::json {

std::string debug_quoted(std::string_view text) { return base::debug_quoted(text); }

std::string Error::display() const {
    if (line == 0) return message;
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::string Error::debug() const {
    return "Error(" + debug_quoted(message) + ", line: " + std::to_string(line) +
           ", column: " + std::to_string(column) + ")";
}

std::string compile_error_message(const Error& error) { return error.display(); }

}  // namespace vob::json
