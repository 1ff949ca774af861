/*
 * Holds the out-of-line parts of the protobuf decoder: UTF-8 validation, the slow path for keys,
 * wire-type checks, skipping unknown fields, counting list keys ahead of a body, and reading map
 * entries. Each reader advances a Reader; on failure it sets the error description through fail
 * and returns false. The inline readers of the header call these for rare or longer cases.
 * read_map_entry also clears Reader::exact when an entry is not spelled as the encoder writes it.
 */
#include "vob/proto/codec.hpp"

#include <string>

namespace vob::proto::detail {

bool is_utf8(const unsigned char* data, std::size_t size) {
    const unsigned char* p = data;
    const unsigned char* const end = data + size;
    while (p < end) {
        // Runs of ASCII are checked eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            // A set high bit means a non-ASCII byte in the word; the byte-by-byte path below then
            // finds it.
            if (word & 0x8080808080808080ULL) break;
            p += 8;
        }
        if (p == end) break;
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // 0xC0 and 0xC1 could only start overlong two-byte forms, and leads from 0xF5 upward
        // exceed U+10FFFF, so both fall to the refusal below.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its continuation bytes are
        // read.
        if (static_cast<std::size_t>(end - p) < length) return false;
        // Only the second byte has a narrowed range: E0 9F BF is refused because 9F is below A0.
        if (p[1] < low || p[1] > high) return false;
        for (std::size_t i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        }
        p += length;
    }
    return true;
}

bool read_long_key(Reader& in, std::uint32_t& number, WireType& wire, ProtobufDecodeError& error) {
    std::uint64_t key = 0;
    if (!read_varint(in, key, error)) return false;
    // Keys are 32-bit values, so a larger varint cannot be a key.
    if (key > 0xFFFFFFFFULL) return fail(error, "invalid key value: " + std::to_string(key));
    // The low three bits are the wire type and the rest the field number: key 0x1A gives type 2,
    // field 3.
    const auto type = static_cast<unsigned>(key & 7);
    if (type > 5) return fail(error, "invalid wire type value: " + std::to_string(type));
    number = static_cast<std::uint32_t>(key >> 3);
    if (number == 0) return fail(error, "invalid tag value: 0");
    wire = static_cast<WireType>(type);
    return true;
}

bool check_wire(WireType actual, WireType expected, ProtobufDecodeError& error) {
    if (actual == expected) return true;
    std::string text = "invalid wire type: ";
    text += wire_type_name(actual);
    text += " (expected ";
    text += wire_type_name(expected);
    text += ")";
    return fail(error, std::move(text));
}

// Skipping costs one level of the budget per group level, so nested groups end at the same limit
// as nested messages and the recursion stays bounded.
bool skip_field(Reader& in, std::uint32_t number, WireType wire, int budget, ProtobufDecodeError& error) {
    // The budget is checked before anything is read, so a group nested past the limit fails at
    // once.
    if (budget <= 0) return fail(error, "recursion limit reached");
    std::uint64_t length = 0;
    switch (wire) {
        case WireType::Varint:
            if (!read_varint(in, length, error)) return false;
            // Reading the varint already consumed its bytes, so nothing more is skipped.
            length = 0;
            break;
        case WireType::SixtyFourBit:
            length = 8;
            break;
        case WireType::ThirtyTwoBit:
            length = 4;
            break;
        case WireType::LengthDelimited:
            if (!read_varint(in, length, error)) return false;
            break;
        case WireType::StartGroup:
            for (;;) {
                std::uint32_t inner_number = 0;
                WireType inner_wire = WireType::Varint;
                if (!read_key(in, inner_number, inner_wire, error)) return false;
                if (inner_wire == WireType::EndGroup) {
                    // A matching end-group key closes the group; its contents are consumed
                    // already, so length stays 0.
                    if (inner_number != number) return fail(error, "unexpected end group tag");
                    break;
                }
                if (!skip_field(in, inner_number, inner_wire, budget - 1, error)) return false;
            }
            break;
        case WireType::EndGroup:
            return fail(error, "unexpected end group tag");
    }
    // A length beyond what remains is refused before pos moves, so pos never passes end.
    if (length > in.remaining()) return fail(error, "buffer underflow");
    in.pos += length;
    return true;
}

void count_fields(const unsigned char* pos, const unsigned char* limit, const std::uint32_t* numbers, std::size_t* counts,
                  std::size_t size) {
    Reader in{pos, limit};
    ProtobufDecodeError ignored;
    while (in.pos < limit) {
        std::uint32_t number = 0;
        WireType wire = WireType::Varint;
        if (!read_key(in, number, wire, ignored)) return;
        // Only texts, byte strings and messages repeat, all length-delimited.
        if (wire == WireType::LengthDelimited) {
            for (std::size_t i = 0; i < size; ++i) {
                if (numbers[i] == number) ++counts[i];
            }
        }
        std::uint64_t length = 0;
        switch (wire) {
            case WireType::Varint:
                if (!read_varint(in, length, ignored)) return;
                length = 0;
                break;
            case WireType::SixtyFourBit: length = 8; break;
            case WireType::ThirtyTwoBit: length = 4; break;
            case WireType::LengthDelimited:
                if (!read_varint(in, length, ignored)) return;
                break;
            case WireType::StartGroup:
            case WireType::EndGroup:
                // Groups only occur in unknown fields; the lists are sized by what came before.
                return;
        }
        // A length running past the limit stops the count rather than moving beyond the body.
        if (length > in.remaining()) return;
        in.pos += length;
    }
}

// One map entry: a small message whose field 1 is the key and field 2 the value. A later entry
// with the same key replaces the earlier value.
bool read_map_entry(std::map<std::string, std::string>& map, Reader& in, WireType wire, int budget,
                    ProtobufDecodeError& error) {
    if (!check_wire(wire, WireType::LengthDelimited, error)) return false;
    if (budget <= 0) return fail(error, "recursion limit reached");
    const int inner_budget = budget - 1;
    std::uint64_t length = 0;
    if (!read_varint(in, length, error)) return false;
    if (length > in.remaining()) return fail(error, "buffer underflow");
    // The entry's fields are read until this limit; the Reader's own end stays that of the
    // enclosing input.
    const unsigned char* const limit = in.pos + length;
    std::string key;
    std::string value;
    // An exact entry is its key, then its value, each only when not empty.
    std::uint32_t last = 0;
    while (in.pos < limit) {
        std::uint32_t number = 0;
        WireType entry_wire = WireType::Varint;
        if (!read_key(in, number, entry_wire, error)) return false;
        bool ok;
        if (number == 1 || number == 2) {
            std::string& text = number == 1 ? key : value;
            ok = read_scalar<kind::Text>(in, entry_wire, text, error);
            // A repeated or out-of-order field (2 then 1, or 1 twice), or an empty text, which the
            // encoder leaves out, makes the input inexact; the later value still wins.
            if (number <= last || text.empty()) in.exact = false;
            last = number;
        } else {
            in.exact = false;
            ok = skip_field(in, number, entry_wire, inner_budget, error);
        }
        if (!ok) return false;
    }
    // A field whose value runs past the entry's length leaves pos beyond limit and is refused.
    if (in.pos != limit) return fail(error, "delimited length exceeded");
    // Entries are written once per key, in ascending key order.
    if (!map.empty() && !(map.rbegin()->first < key)) in.exact = false;
    // An entry without field 1 or 2 stores an empty key or an empty value.
    map.insert_or_assign(std::move(key), std::move(value));
    return true;
}

}  // namespace vob::proto::detail
