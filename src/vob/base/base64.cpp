#include "vob/base/base64.hpp"

#include <array>

namespace vob::base {
namespace {

constexpr std::uint8_t invalid = 0xFF;
constexpr std::size_t block = 8;

constexpr std::array<std::uint8_t, 256> decode_table = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(invalid);
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return table;
}();

std::unexpected<Base64Error> invalid_byte(std::size_t offset, std::uint8_t byte) {
    return std::unexpected(Base64Error{Base64Error::Kind::InvalidByte, byte, offset});
}

// Writes the whole bytes held by `count` six-bit values packed from the top of `bits` at `out`;
// returns the end of what it wrote.
char* put_bytes(char* out, std::uint64_t bits, std::size_t count) {
    for (std::size_t i = 0; i < count * 6 / 8; ++i) {
        *out++ = static_cast<char>(bits >> (56 - 8 * i));
    }
    return out;
}

}  // namespace

std::string Base64Error::message() const {
    switch (kind) {
        case Kind::InvalidByte:
            return "Invalid byte " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".";
        case Kind::InvalidLength:
            return "Encoded text cannot have a 6-bit remainder.";
        case Kind::InvalidLastSymbol:
            return "Invalid last symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".";
    }
    return {};
}

std::expected<std::string, Base64Error> decode_base64(std::string_view text) {
    const std::size_t remainder = text.size() % block;
    if (remainder == 1 || remainder == 5) {
        const auto last = static_cast<std::uint8_t>(text.back());
        if (last != '=' && decode_table[last] == invalid) return invalid_byte(text.size() - 1, last);
        return std::unexpected(Base64Error{Base64Error::Kind::InvalidLength});
    }

    // Sized for every symbol, written through a pointer and cut to what was written at the end.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    char* at = out.data();
    const std::size_t last_block = text.empty() ? 0 : (text.size() - 1) / block * block;

    // Every full block before the last: alphabet symbols only.
    for (std::size_t start = 0; start < last_block; start += block) {
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < block; ++i) {
            const auto byte = static_cast<std::uint8_t>(text[start + i]);
            const std::uint8_t value = decode_table[byte];
            if (value == invalid) return invalid_byte(start + i, byte);
            bits |= std::uint64_t{value} << (58 - 6 * i);
        }
        at = put_bytes(at, bits, block);
    }

    // The last block, which may end in padding.
    std::uint64_t bits = 0;
    std::size_t symbols = 0;
    std::size_t padding = 0;
    std::size_t first_padding = 0;
    std::uint8_t last_symbol = 0;
    for (std::size_t i = 0; last_block + i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[last_block + i]);
        if (byte == '=') {
            if (i % 4 < 2) return invalid_byte(last_block + (padding > 0 ? first_padding : i), byte);
            if (padding == 0) first_padding = i;
            ++padding;
            continue;
        }
        if (padding > 0) return invalid_byte(last_block + first_padding, '=');
        const std::uint8_t value = decode_table[byte];
        if (value == invalid) return invalid_byte(last_block + i, byte);
        bits |= std::uint64_t{value} << (58 - 6 * symbols);
        last_symbol = byte;
        ++symbols;
    }

    // The symbols hold symbols * 6 bits, of which only whole bytes are kept; the bits beyond
    // them must be zero, or the last symbol stands for data that would be lost.
    const std::size_t kept_bits = symbols * 6 / 8 * 8;
    const std::uint64_t beyond = kept_bits == 0 ? ~std::uint64_t{0} : ~std::uint64_t{0} >> kept_bits;
    if ((bits & beyond) != 0) {
        return std::unexpected(
            Base64Error{Base64Error::Kind::InvalidLastSymbol, last_symbol, last_block + symbols - 1});
    }
    at = put_bytes(at, bits, symbols);
    out.resize(static_cast<std::size_t>(at - out.data()));
    return out;
}

}  // namespace vob::base
