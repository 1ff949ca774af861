// Error values of the compiler core. Nothing below the Python module throws: every fallible
// operation returns Result<T>, and only the module turns an error into a Python exception.
#pragma once

#include <concepts>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace vob::error {

// The error of every create, compile, upgrade, request and response operation: one message text,
// displayed as it is. Errors of the codecs (JSON, protobuf, hex, base64) are turned into a
// CompileError by the codec that raised them; the source error is never kept.
struct CompileError {
    std::string message;

    CompileError() = default;
    explicit CompileError(std::string text) : message(std::move(text)) {}

    // Built from a text, copied.
    static CompileError from(std::string text) { return CompileError(std::move(text)); }

    // Built from another error value: the header that declares the error provides
    // `std::string compile_error_message(const E&)` beside it (found by argument-dependent
    // lookup), which renders the error the way callers see it inside a CompileError.
    template <class E>
        requires requires(const E& source) {
            { compile_error_message(source) } -> std::convertible_to<std::string>;
        }
    static CompileError from(const E& source) {
        return CompileError(compile_error_message(source));
    }

    const std::string& display() const { return message; }
    friend bool operator==(const CompileError&, const CompileError&) = default;
};

template <class T>
using Result = std::expected<T, CompileError>;

// Shorthand for returning a failure: `return fail("message");`
inline std::unexpected<CompileError> fail(std::string message) {
    return std::unexpected(CompileError(std::move(message)));
}

// The error of the two data-science verify operations.
struct VerificationError {
    // Compiling the high-level representation again failed.
    struct Encoding {
        CompileError error;
        friend bool operator==(const Encoding&, const Encoding&) = default;
    };
    // Everything else: the message is shown as it is.
    struct Message {
        std::string message;
        friend bool operator==(const Message&, const Message&) = default;
    };

    std::variant<Encoding, Message> value;

    static VerificationError encoding(CompileError error) { return {Encoding{std::move(error)}}; }
    static VerificationError message(std::string text) { return {Message{std::move(text)}}; }

    std::string display() const {
        if (const auto* e = std::get_if<Encoding>(&value)) {
            return "encoding to encoded type failed: " + e->error.message;
        }
        return std::get<Message>(value).message;
    }
    friend bool operator==(const VerificationError&, const VerificationError&) = default;
};

template <class T>
using VerifyResult = std::expected<T, VerificationError>;

}  // namespace vob::error
