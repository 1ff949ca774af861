/*
 * Renders a protobuf decode error either as one readable line or as a structured debug form that
 * lists each stack entry.
 */
#include "vob/proto/error.hpp"

#include "vob/proto/debug.hpp"

namespace vob::proto {

std::string ProtobufDecodeError::display() const {
    std::string out = "failed to decode Protobuf message: ";
    // Entries are joined in stack order, innermost first: a stack [(Inner, x), (Outer, y)] gives
    // "Inner.x: Outer.y: " before the description.
    for (const auto& entry : stack) {
        out += entry.message;
        out += '.';
        out += entry.field;
        out += ": ";
    }
    out += description;
    return out;
}

std::string ProtobufDecodeError::structured() const {
    std::string out = "DecodeError { description: ";
    append_debug_quoted(out, description);
    out += ", stack: [";
    for (std::size_t i = 0; i < stack.size(); ++i) {
        if (i > 0) out += ", ";
        out += '(';
        append_debug_quoted(out, stack[i].message);
        out += ", ";
        append_debug_quoted(out, stack[i].field);
        out += ')';
    }
    out += "] }";
    return out;
}

}  // namespace vob::proto
