// Byte-string helpers of the protobuf tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vob::proto::testkit {

// The byte string of the given byte values.
inline std::string B(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) out += static_cast<char>(static_cast<unsigned char>(v));
    return out;
}

// The bytes as a list of decimal values, for readable failure output.
inline std::string show(std::string_view bytes) {
    std::string out = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(static_cast<unsigned char>(bytes[i]));
    }
    return out + "]";
}

// A length-delimited frame around `body`.
inline std::string framed(std::string_view body) {
    std::string out;
    std::uint64_t n = body.size();
    while (n >= 0x80) {
        out += static_cast<char>(n | 0x80);
        n >>= 7;
    }
    out += static_cast<char>(n);
    out += body;
    return out;
}

}  // namespace vob::proto::testkit
