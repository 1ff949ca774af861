// A message decoded from stored bytes together with what decoding passed over (decode_stored in
// codec.hpp).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vob::proto {

// A message decoded from stored bytes with what decoding passed over: it drops
// unknown fields and ignores bytes after the message, so the message alone does not vouch for
// the stored bytes. It is the message itself (derived from it): read it, compare it and encode it
// as one.
template <class T>
struct Decoded : T {
    using message_type = T;
    // Whether the stored message (its length and body) is exactly the length-delimited encoding
    // of the decoded message. It is not when it holds unknown fields, or when it encodes the same
    // values another way (a field repeated or out of order, a longer varint, a default written out).
    bool exact_encoding = true;
    // The number of bytes after the message, which decoding ignored.
    std::size_t trailing_bytes = 0;

    // Whether the stored bytes are exactly the length-delimited encoding of the message.
    bool exact() const { return exact_encoding && trailing_bytes == 0; }
};

// Why stored bytes that decode to the expected message are not exactly its encoding: "Stored
// <what> differs from the recompiled one: it holds unknown fields or encodes its fields another
// way", or "...: N bytes follow it" ("1 byte follows it"). std::nullopt when they are exactly it.
std::optional<std::string> inexact_encoding(std::string_view what, bool exact_encoding, std::size_t trailing_bytes);

}  // namespace vob::proto
