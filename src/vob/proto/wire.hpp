// Wire-level building blocks of the protobuf codec: wire types, keys and base-128 varints.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vob::proto {

static_assert(std::endian::native == std::endian::little, "fixed-width fields are copied as little-endian");

enum class WireType : std::uint8_t {
    Varint = 0,
    SixtyFourBit = 1,
    LengthDelimited = 2,
    StartGroup = 3,
    EndGroup = 4,
    ThirtyTwoBit = 5,
};

// The name a decode error gives a wire type ("Varint", "LengthDelimited", ...).
constexpr std::string_view wire_type_name(WireType type) {
    switch (type) {
        case WireType::Varint: return "Varint";
        case WireType::SixtyFourBit: return "SixtyFourBit";
        case WireType::LengthDelimited: return "LengthDelimited";
        case WireType::StartGroup: return "StartGroup";
        case WireType::EndGroup: return "EndGroup";
        case WireType::ThirtyTwoBit: return "ThirtyTwoBit";
    }
    return "";
}

// Bytes taken by the shortest varint of `value` (1 to 10): ceil(bits / 7), computed as
// (bits * 9 + 64) / 64, which agrees for every width from 1 to 64 and needs no division.
// Most values sized are lengths below 128, which take the first branch.
constexpr std::size_t varint_size(std::uint64_t value) {
    if (value < 0x80) [[likely]] return 1;
    return (static_cast<std::size_t>(std::bit_width(value)) * 9 + 64) / 64;
}

constexpr std::uint64_t make_key(std::uint32_t number, WireType type) {
    return (static_cast<std::uint64_t>(number) << 3) | static_cast<std::uint64_t>(type);
}

constexpr std::size_t key_size(std::uint32_t number) { return varint_size(make_key(number, WireType::Varint)); }

// Writes the shortest varint of `value` at `out`; returns the position after it. The caller has
// reserved the room (sizes are computed before anything is written).
inline char* write_varint(char* out, std::uint64_t value) {
    while (value >= 0x80) {
        *out++ = static_cast<char>(value | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<char>(value);
    return out;
}

namespace detail {
// Copies `Width` bytes from `from + at` to `out + at`, loading them before storing them.
template <std::size_t Width>
[[gnu::always_inline]] inline void move_chunk(char* out, const char* from, std::size_t at) {
    char chunk[Width];
    std::memcpy(chunk, from + at, Width);
    std::memcpy(out + at, chunk, Width);
}

// write_bytes for more than 64 bytes, kept out of line so that the short path inlines where texts
// are written: up to 128 bytes as two overlapping moves of 64, longer texts with memcpy.
[[gnu::noinline]] inline char* write_long_bytes(char* out, const char* from, std::size_t size) {
    if (size > 128) {
        std::memcpy(out, from, size);
    } else {
        move_chunk<64>(out, from, 0);
        move_chunk<64>(out, from, size - 64);
    }
    return out + size;
}
}  // namespace detail

// Copies `size` bytes from `from` to `out` (which do not overlap); returns the position after them.
// Most texts of a message (ids, names, short configurations) are at most 128 bytes long: those are
// moved with a few loads and stores of one width that overlap in the middle, instead of a call to
// memcpy.
[[gnu::always_inline]] inline char* write_bytes(char* out, const char* from, std::size_t size) {
    if (size > 64) return detail::write_long_bytes(out, from, size);
    if (size > 32) {
        detail::move_chunk<16>(out, from, 0);
        detail::move_chunk<16>(out, from, 16);
        detail::move_chunk<16>(out, from, size - 32);
        detail::move_chunk<16>(out, from, size - 16);
    } else if (size > 16) {
        detail::move_chunk<16>(out, from, 0);
        detail::move_chunk<16>(out, from, size - 16);
    } else if (size >= 8) {
        detail::move_chunk<8>(out, from, 0);
        detail::move_chunk<8>(out, from, size - 8);
    } else if (size >= 4) {
        detail::move_chunk<4>(out, from, 0);
        detail::move_chunk<4>(out, from, size - 4);
    } else if (size > 0) {
        out[0] = from[0];
        out[size / 2] = from[size / 2];
        out[size - 1] = from[size - 1];
    }
    return out + size;
}

}  // namespace vob::proto
