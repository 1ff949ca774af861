// The checks of every protobuf target: a decode either fails with a describable error or gives a
// message whose encoding decodes to the same message and encodes to the same bytes again.
#pragma once

#include <string>
#include <string_view>

#include "support/check.hpp"
#include "vob/proto/codec.hpp"
#include "vob/proto/debug.hpp"

namespace vob::fuzz {

// NaN floats are kept and written back, but never compare equal.
template <class T>
bool equal_but_nan(const T& a, const T& b) {
    return a == b || proto::debug_text(a).find("NaN") != std::string::npos;
}

// Decodes `bytes` as a length-prefixed T with `decode` (a named decode function of the messages,
// or decode_length_prefixed<T>) and checks the round trip.
template <class T, class Decode>
void check_proto(std::string_view bytes, Decode decode) {
    auto first = decode(bytes);
    if (!first) {
        const auto& e = first.error();
        VOB_FUZZ_CHECK(!e.description.empty(), e.structured());
        for (const auto& entry : e.stack) VOB_FUZZ_CHECK(!entry.message.empty() && !entry.field.empty(), e.display());
        VOB_FUZZ_CHECK(e.to_compile_error().message == e.display(), e.display());
        return;
    }
    const std::string encoded = proto::encode_length_prefixed(*first);
    const std::string body = proto::encode_message(*first);
    VOB_FUZZ_CHECK(proto::message_size(*first) == body.size(), proto::debug_text(*first));
    VOB_FUZZ_CHECK(encoded.size() >= body.size() && encoded.ends_with(body), proto::debug_text(*first));

    auto second = decode(encoded);
    VOB_FUZZ_CHECK(second.has_value(), second ? std::string() : second.error().display());
    VOB_FUZZ_CHECK(equal_but_nan(*second, *first), proto::debug_text(*first) + "\n  vs " + proto::debug_text(*second));
    VOB_FUZZ_CHECK(proto::encode_length_prefixed(*second) == encoded, proto::debug_text(*second));

    // A stored room or commit vouches for its bytes (what verification relies on) exactly when
    // they are its encoding: not with unknown fields, another spelling or bytes after it.
    if constexpr (requires { first->exact(); }) {
        VOB_FUZZ_CHECK(first->exact() == (bytes == encoded), proto::debug_text(*first));
        VOB_FUZZ_CHECK(second->exact(), proto::debug_text(*second));
        auto padded = decode(encoded + '\0');
        VOB_FUZZ_CHECK(padded && !padded->exact() && padded->trailing_bytes == 1, proto::debug_text(*first));
    }

    // Both debug forms of whatever was decoded (texts, bytes and numbers from outside).
    (void)proto::debug_text(*first);
    (void)proto::debug_text_pretty(*first);
}

}  // namespace vob::fuzz
