// The error of reading or writing JSON: the reader's message and the place where it stopped.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace vob::json {

struct Error {
    std::string message;
    // Line from 1; column = bytes of that line read up to and including the byte at which the
    // error was found. Line 0 means the error has no place (errors of reading a json::Value,
    // and a few type errors that no enclosing object or array places).
    std::size_t line = 0;
    std::size_t column = 0;

    bool has_position() const { return line != 0; }

    // The message, then " at line L column C" when the error has a place.
    std::string display() const;
    // Error("<message with \" \\ and non-printable characters escaped>", line: L, column: C)
    std::string debug() const;

    friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Result = std::expected<T, Error>;

// Lets vob::error::CompileError::from(json_error) build a CompileError from the display form.
std::string compile_error_message(const Error& error);

// The quoted form of a text inside Error::debug(): double quotes around it, the quote and the
// backslash escaped, \0 \t \r \n, other control, non-printable and combining characters as
// \u{hex}: the one debug form of texts (base::debug_quoted), exposed for the other places here.
std::string debug_quoted(std::string_view text);

}  // namespace vob::json
