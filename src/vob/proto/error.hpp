// The one error of the protobuf decoder.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "vob/base/error.hpp"

namespace vob::proto {

// One (message name, field name) pair of the error's stack. The names come from the static field
// tables of the messages.
struct DecodeStackEntry {
    std::string_view message;
    std::string_view field;
    friend bool operator==(const DecodeStackEntry&, const DecodeStackEntry&) = default;
};

struct ProtobufDecodeError {
    // One of the decoder's descriptions ("invalid varint", "buffer underflow", ...).
    std::string description{};
    // The fields being read when decoding failed, innermost first, outermost last.
    std::vector<DecodeStackEntry> stack{};

    // "failed to decode Protobuf message: " then "Message.field: " per stack entry, then the
    // description.
    std::string display() const;
    // DecodeError { description: "...", stack: [("Message", "field"), ...] }
    std::string structured() const;
    // The CompileError whose message is display().
    error::CompileError to_compile_error() const { return error::CompileError(display()); }

    friend bool operator==(const ProtobufDecodeError&, const ProtobufDecodeError&) = default;
};

template <class T>
using DecodeResult = std::expected<T, ProtobufDecodeError>;

// Turns a decode result into a compile result: `return to_compile_result(decode_data_room(bytes));`
template <class T>
error::Result<T> to_compile_result(DecodeResult<T> result) {
    if (result) return std::move(*result);
    return std::unexpected(result.error().to_compile_error());
}

}  // namespace vob::proto
