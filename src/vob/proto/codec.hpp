// The generic protobuf codec over the field tables of describe.hpp.
//
// Encoding fills its output from the end towards the start, so that each nested message is
// written before its length, which is then known: nothing is back-patched. Most messages are
// encoded in two walks: a sizing walk that finds the size of the encoding, then a writing walk
// that fills one buffer allocated at that size; nothing is kept between the walks but the total.
// A message that holds many list elements of a few hundred bytes is written in one walk instead,
// into a chain of blocks that grows as it fills and is then copied into one buffer: for such a
// structure, larger than the cache, a second walk over it costs more than that copy. The writing
// walk goes through lists from their last element, where the sizing walk ended, so that it starts
// on what is still in cache. Both walks prefetch the elements of a list ahead of them, level by
// level, since loading boxed messages and heap texts is what they wait for.
//
// Decoding is strict and bounded: every read is checked against the input, texts must be UTF-8,
// unknown fields (groups included) are skipped and dropped, and nesting is limited by a budget of
// 100 levels, so neither nested messages nor nested groups can exhaust the stack. A failure
// returns a ProtobufDecodeError whose stack names the failing field and every field around it,
// innermost first; no partial message is returned. Before a body is read, its keys are counted so
// that every list is allocated once at its final size: decoded memory stays proportional to the
// input instead of doubling with each list's growth. While it reads, the decoder also finds
// whether the input is spelled exactly as the encoder writes the decoded message (decode_stored),
// so that nothing is encoded again to compare.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vob/proto/decoded.hpp"
#include "vob/proto/describe.hpp"
#include "vob/proto/error.hpp"
#include "vob/proto/wire.hpp"

namespace vob::proto {

// Starting budget of the decoder: the top-level body is entered with one less.
inline constexpr int decode_recursion_limit = 100;

namespace detail {

// Whether the UTF-8 text of `size` bytes at `data` is well formed (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool is_utf8(const unsigned char* data, std::size_t size);

// ---------------------------------------------------------------------------------------------
// Scalars

template <class Kind> struct Scalar;

// Texts and byte strings: held in std::string, or in std::string_view by messages that are only
// ever encoded (they refer to bytes kept elsewhere instead of copying them first).
struct LengthDelimitedScalar {
    static constexpr WireType wire = WireType::LengthDelimited;
    static bool is_default(std::string_view v) { return v.empty(); }
    static std::size_t size(std::string_view v) { return varint_size(v.size()) + v.size(); }
    static char* write(char* out, std::string_view v) { return write_bytes(write_varint(out, v.size()), v.data(), v.size()); }
};
template <> struct Scalar<kind::Text> : LengthDelimitedScalar {};
template <> struct Scalar<kind::Bytes> : LengthDelimitedScalar {};

template <> struct Scalar<kind::Bool> {
    static constexpr WireType wire = WireType::Varint;
    static bool is_default(bool v) { return !v; }
    static std::size_t size(bool) { return 1; }
    static char* write(char* out, bool v) {
        *out = v ? 1 : 0;
        return out + 1;
    }
};

// Numbers written as the varint of a 64-bit pattern: unsigned values as they are, signed values
// sign-extended (a negative number takes ten bytes).
template <class Kind>
struct VarintScalar {
    static constexpr WireType wire = WireType::Varint;
    template <class V>
    static std::uint64_t bits(V v) {
        if constexpr (std::is_same_v<Kind, kind::UInt32> || std::is_same_v<Kind, kind::UInt64>) {
            return static_cast<std::uint64_t>(v);
        } else if constexpr (std::is_same_v<Kind, kind::Int64>) {
            return static_cast<std::uint64_t>(v);
        } else {
            return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(v)));
        }
    }
    template <class V> static bool is_default(V v) { return bits(v) == 0; }
    template <class V> static std::size_t size(V v) { return varint_size(bits(v)); }
    template <class V> static char* write(char* out, V v) { return write_varint(out, bits(v)); }
};
template <> struct Scalar<kind::UInt32> : VarintScalar<kind::UInt32> {};
template <> struct Scalar<kind::UInt64> : VarintScalar<kind::UInt64> {};
template <> struct Scalar<kind::Int32> : VarintScalar<kind::Int32> {};
template <> struct Scalar<kind::Int64> : VarintScalar<kind::Int64> {};
template <> struct Scalar<kind::Enum> : VarintScalar<kind::Enum> {};

template <> struct Scalar<kind::Float> {
    static constexpr WireType wire = WireType::ThirtyTwoBit;
    // Both zeros are the default; a NaN is not.
    static bool is_default(float v) { return v == 0.0f; }
    static std::size_t size(float) { return 4; }
    static char* write(char* out, float v) {
        std::memcpy(out, &v, 4);
        return out + 4;
    }
};

template <class Kind>
inline constexpr bool is_scalar_kind = !std::is_same_v<Kind, kind::Message> && !std::is_same_v<Kind, kind::Map>;

// ---------------------------------------------------------------------------------------------
// Field tables as constants
//
// The walks below generate the code of each field from its table entry taken as a constant: the
// field number, the bytes of its key, its member and its kind are all known where that code is
// compiled, so a field costs the loads and stores of its value and no arithmetic on keys or
// branches on kinds.

template <Message T>
inline constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(Describe<T>::fields)>>;

// The entry of field `I` (in table order) of T.
template <Message T, std::size_t I>
inline constexpr const auto& field_at = proto::at<I>(Describe<T>::fields);

template <class F> struct is_oneof : std::false_type {};
template <class O, class V, class... C> struct is_oneof<OneOf<O, V, C...>> : std::true_type {};

// The message held in alternative `C` + 1 of a oneof, or null for an empty box: the default
// message, whose body is empty. The walks take an empty box as such without reading a default
// message kept elsewhere.
template <std::size_t C, class V>
[[gnu::always_inline]] inline const auto* oneof_message(const V& oneof) {
    const auto& held = *std::get_if<C + 1>(&oneof);
    if constexpr (is_box<std::remove_cvref_t<decltype(held)>>::value) {
        return held.get();
    } else {
        return &held;
    }
}

// The most cases visit_oneof compares with in turn: a comparison costs less than an indexed jump
// when the case held is among the first few.
inline constexpr std::size_t compared_cases = 4;
// The most cases visit_oneof selects among.
inline constexpr std::size_t switched_cases = 32;

// Calls `visit.template operator()<C>()` for the case `C` a oneof holds, if any: by comparison
// with each case in turn for a few cases, by one indexed jump on the variant's index for more.
template <std::size_t Cases, class V, class F>
[[gnu::always_inline]] inline void visit_oneof(const V& oneof, F&& visit) {
    static_assert(Cases <= switched_cases, "a oneof of more cases needs more labels below");
    const std::size_t held = oneof.index();
    if constexpr (Cases <= compared_cases) {
        [&]<std::size_t... C>(std::index_sequence<C...>) {
            (void)((held == C + 1 ? (visit.template operator()<C>(), true) : false) || ...);
        }(std::make_index_sequence<Cases>{});
    } else {
        const auto visit_case = [&]<std::size_t C>() {
            if constexpr (C < Cases) visit.template operator()<C>();
        };
        switch (held) {
            case 1: visit_case.template operator()<0>(); break;
            case 2: visit_case.template operator()<1>(); break;
            case 3: visit_case.template operator()<2>(); break;
            case 4: visit_case.template operator()<3>(); break;
            case 5: visit_case.template operator()<4>(); break;
            case 6: visit_case.template operator()<5>(); break;
            case 7: visit_case.template operator()<6>(); break;
            case 8: visit_case.template operator()<7>(); break;
            case 9: visit_case.template operator()<8>(); break;
            case 10: visit_case.template operator()<9>(); break;
            case 11: visit_case.template operator()<10>(); break;
            case 12: visit_case.template operator()<11>(); break;
            case 13: visit_case.template operator()<12>(); break;
            case 14: visit_case.template operator()<13>(); break;
            case 15: visit_case.template operator()<14>(); break;
            case 16: visit_case.template operator()<15>(); break;
            case 17: visit_case.template operator()<16>(); break;
            case 18: visit_case.template operator()<17>(); break;
            case 19: visit_case.template operator()<18>(); break;
            case 20: visit_case.template operator()<19>(); break;
            case 21: visit_case.template operator()<20>(); break;
            case 22: visit_case.template operator()<21>(); break;
            case 23: visit_case.template operator()<22>(); break;
            case 24: visit_case.template operator()<23>(); break;
            case 25: visit_case.template operator()<24>(); break;
            case 26: visit_case.template operator()<25>(); break;
            case 27: visit_case.template operator()<26>(); break;
            case 28: visit_case.template operator()<27>(); break;
            case 29: visit_case.template operator()<28>(); break;
            case 30: visit_case.template operator()<29>(); break;
            case 31: visit_case.template operator()<30>(); break;
            case 32: visit_case.template operator()<31>(); break;
            default: break;
        }
    }
}

// The key of field `Number` with wire type `Wire`: its size and a writer of its bytes.
template <std::uint32_t Number, WireType Wire>
struct Key {
    static constexpr std::uint64_t value = make_key(Number, Wire);
    static constexpr std::size_t size = varint_size(value);
    [[gnu::always_inline]] static char* write(char* out) {
        if constexpr (size == 1) {
            *out = static_cast<char>(value);
        } else {
            constexpr auto bytes = [] {
                std::array<char, size> varint{};
                std::uint64_t rest = value;
                for (std::size_t i = 0; i < size; ++i, rest >>= 7) {
                    varint[i] = static_cast<char>((rest & 0x7f) | (i + 1 < size ? 0x80 : 0));
                }
                return varint;
            }();
            std::memcpy(out, bytes.data(), size);
        }
        return out + size;
    }
};

// ---------------------------------------------------------------------------------------------
// Prefetching
//
// Both walks are bound by the latency of loading the messages that lists of elements refer to
// (boxed oneof cases, heap texts) rather than by the work done on each. A walk over a list of
// messages therefore asks for the memory of the elements ahead of it in stages: the objects an
// element refers to directly, then what those refer to, and so on, each stage a few elements
// closer, so that every load of a stage finds in cache what the stage before it fetched.

// Prefetches what `message` refers to `Depth` levels of indirection down (0: the objects it
// refers to directly), reading the levels above, which earlier stages have fetched. With
// `Contents`, the bytes of heap texts are fetched too (the writer reads them; the sizing walk
// does not).
template <int Depth, bool Contents, Message T> void prefetch_message(const T& message);

// Whether prefetch_message<Depth, Contents> of a T (or prefetch_value of a V) can fetch anything,
// so that a walk leaves out the stages that would only find which oneof cases are held: a list
// of permissions, for one, has nothing two levels down.
template <int Depth, bool Contents, class T> struct prefetch_reaches_message;
template <int Depth, bool Contents, class V>
constexpr bool prefetch_reaches_value() {
    if constexpr (is_box<V>::value) {
        if constexpr (Depth == 0) {
            return true;
        } else {
            return prefetch_reaches_message<Depth - 1, Contents, typename V::value_type>::value;
        }
    } else if constexpr (std::is_same_v<V, std::string>) {
        return Depth == 0 && Contents;
    } else if constexpr (is_optional<V>::value) {
        return prefetch_reaches_value<Depth, Contents, typename V::value_type>();
    } else if constexpr (is_vector<V>::value) {
        return Depth == 0 || (Depth == 1 && Contents && std::is_same_v<typename V::value_type, std::string>);
    } else if constexpr (Message<V>) {
        return prefetch_reaches_message<Depth, Contents, V>::value;
    } else {
        return false;
    }
}
template <int Depth, bool Contents, class F>
constexpr bool prefetch_reaches_field() {
    if constexpr (is_oneof<F>::value) {
        using V = typename F::member_type;
        return []<std::size_t... C>(std::index_sequence<C...>) {
            return (prefetch_reaches_value<Depth, Contents, std::variant_alternative_t<C + 1, V>>() || ...);
        }(std::make_index_sequence<std::variant_size_v<V> - 1>{});
    } else if constexpr (std::is_same_v<typename F::kind_type, kind::Map>) {
        return false;
    } else {
        return prefetch_reaches_value<Depth, Contents, typename F::member_type>();
    }
}
template <int Depth, bool Contents, class T>
struct prefetch_reaches_message
    : std::bool_constant<[]<std::size_t... I>(std::index_sequence<I...>) {
          return (prefetch_reaches_field<Depth, Contents, std::remove_cvref_t<decltype(field_at<T, I>)>>() || ...);
      }(std::make_index_sequence<field_count<T>>{})> {};

// Prefetches every cache line of the `size` bytes at `first` (at least one): the line of each 64
// bytes, and the line of the last byte (bytes that do not start a line end on the next).
[[gnu::always_inline]] inline void prefetch_bytes(const char* first, std::size_t size) {
    for (std::size_t offset = 0; offset < size; offset += 64) __builtin_prefetch(first + offset);
    __builtin_prefetch(first + size - 1);
}

// Prefetches every cache line of the object at `target`.
template <class T>
[[gnu::always_inline]] inline void prefetch_object(const T* target) {
    prefetch_bytes(reinterpret_cast<const char*>(target), sizeof(T));
}

// The most texts of a list of texts that are prefetched (the last ones, which the writer starts
// with): such lists (a node's dependencies, a command) are short.
inline constexpr std::size_t prefetched_texts = 16;

template <int Depth, bool Contents, class V>
[[gnu::always_inline]] inline void prefetch_value(const V& value) {
    if constexpr (is_box<V>::value) {
        // Through the box even when it is empty (its default message is then fetched): testing
        // for emptiness first saves instructions but measured slower, the branch standing in the
        // way of the loads. The sizing and writing walks do test it.
        if constexpr (Depth == 0) {
            prefetch_object(&*value);
        } else {
            prefetch_message<Depth - 1, Contents>(*value);
        }
    } else if constexpr (std::is_same_v<V, std::string>) {
        // Both ends of the bytes: a text of more than a few bytes often spans two lines.
        if constexpr (Depth == 0 && Contents) {
            __builtin_prefetch(value.data());
            __builtin_prefetch(value.data() + value.size());
        }
    } else if constexpr (is_optional<V>::value) {
        if (value) prefetch_value<Depth, Contents>(*value);
    } else if constexpr (is_vector<V>::value) {
        using E = typename V::value_type;
        if constexpr (std::is_same_v<E, std::string>) {
            // The walks go through a list of texts without prefetching ahead: its strings are
            // fetched at this level, their bytes at the next.
            const std::size_t count = std::min(value.size(), prefetched_texts);
            const E* const last = value.data() + value.size();
            if constexpr (Depth == 0) {
                if (count != 0) prefetch_bytes(reinterpret_cast<const char*>(last - count), count * sizeof(E));
            } else if constexpr (Depth == 1 && Contents) {
                for (const E* text = last - count; text != last; ++text) prefetch_value<0, Contents>(*text);
            }
        } else {
            // A list's elements are prefetched by the walk over the list itself.
            if constexpr (Depth == 0) __builtin_prefetch(value.data());
        }
    } else if constexpr (Message<V>) {
        prefetch_message<Depth, Contents>(value);
    }
}

template <int Depth, bool Contents, Message T, std::size_t I>
[[gnu::always_inline]] inline void prefetch_field(const T& message) {
    constexpr const auto& field = field_at<T, I>;
    using F = std::remove_cvref_t<decltype(field)>;
    if constexpr (is_oneof<F>::value) {
        const auto& value = message.*(field.member);
        visit_oneof<std::tuple_size_v<decltype(field.cases)>>(
            value, [&]<std::size_t C>() { prefetch_value<Depth, Contents>(*std::get_if<C + 1>(&value)); });
    } else if constexpr (!std::is_same_v<typename F::kind_type, kind::Map>) {
        prefetch_value<Depth, Contents>(message.*(field.member));
    }
}

template <int Depth, bool Contents, Message T>
inline void prefetch_message(const T& message) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (prefetch_field<Depth, Contents, T, I>(message), ...);
    }(std::make_index_sequence<field_count<T>>{});
}

// Calls `visit` on every element of `list` in order (from the last with `Backward`), prefetching
// the elements ahead.
template <bool Contents, bool Backward, class M, class F>
[[gnu::always_inline]] inline void for_each_prefetched(const std::vector<M>& list, F&& visit) {
    constexpr std::size_t stage = 8;
    const std::size_t count = list.size();
    const M* const elements = list.data();
    // The element `ahead` places after the `done`-th one visited.
    const auto at = [&](std::size_t done, std::size_t ahead) -> const M& {
        return Backward ? elements[count - 1 - done - ahead] : elements[done + ahead];
    };
    // Levels 0 to 2, and 3 for elements whose lists of texts the writer reads (a compute node's
    // dependencies: element, node, branch, list, texts); level L is fetched (levels - L) stages
    // ahead, so that the deepest is one stage ahead. (The lambdas are inlined by force: left to
    // the compiler, the walks run about 1.5 % more instructions.)
    constexpr int levels = prefetch_reaches_message<3, Contents, M>::value ? 4 : 3;
    for (std::size_t i = 0; i < count; ++i) {
        [&]<int... Level>(std::integer_sequence<int, Level...>) __attribute__((always_inline)) {
            (
                [&]() __attribute__((always_inline)) {
                    constexpr std::size_t ahead = (levels - Level) * stage;
                    if constexpr (prefetch_reaches_message<Level, Contents, M>::value) {
                        if (i + ahead < count) prefetch_message<Level, Contents>(at(i, ahead));
                    }
                }(),
                ...);
        }(std::make_integer_sequence<int, levels>{});
        visit(at(i, 0));
    }
}

// ---------------------------------------------------------------------------------------------
// Sizing

template <Message T> std::uint64_t body_size(const T& message);

// The size of field `Number` holding the message `nested`: key, length and body.
template <std::uint32_t Number, Message M>
[[gnu::always_inline]] inline std::uint64_t nested_size(const M& nested) {
    const std::uint64_t body = body_size(nested);
    return Key<Number, WireType::LengthDelimited>::size + varint_size(body) + body;
}

// The size of field `Number` of kind `Kind` holding `value`, when it is written.
template <class Kind, std::uint32_t Number, class V>
[[gnu::always_inline]] inline std::uint64_t value_size(const V& value) {
    if constexpr (std::is_same_v<Kind, kind::Message>) {
        return nested_size<Number>(value);
    } else {
        return Key<Number, Scalar<Kind>::wire>::size + Scalar<Kind>::size(value);
    }
}

inline std::uint64_t map_entry_size(const std::string& key, const std::string& value) {
    return (key.empty() ? 0 : 1 + varint_size(key.size()) + key.size()) +
           (value.empty() ? 0 : 1 + varint_size(value.size()) + value.size());
}

template <Message T, std::size_t I>
[[gnu::always_inline]] inline std::uint64_t field_size(const T& message) {
    constexpr const auto& field = field_at<T, I>;
    using F = std::remove_cvref_t<decltype(field)>;
    const auto& value = message.*(field.member);
    if constexpr (is_oneof<F>::value) {
        std::uint64_t total = 0;
        visit_oneof<std::tuple_size_v<decltype(field.cases)>>(value, [&]<std::size_t C>() {
            constexpr const auto& c = proto::at<C>(field_at<T, I>.cases);
            using Kind = typename std::remove_cvref_t<decltype(c)>::kind_type;
            if constexpr (std::is_same_v<Kind, kind::Message>) {
                const auto* nested = oneof_message<C>(value);
                total = nested ? nested_size<c.number>(*nested) : Key<c.number, WireType::LengthDelimited>::size + 1;
            } else {
                total = value_size<Kind, c.number>(*std::get_if<C + 1>(&value));
            }
        });
        return total;
    } else {
        using Kind = typename F::kind_type;
        using M = typename F::member_type;
        constexpr std::uint32_t number = field.number;
        if constexpr (std::is_same_v<Kind, kind::Map>) {
            std::uint64_t total = 0;
            for (const auto& [key, entry_value] : value) {
                const std::uint64_t entry = map_entry_size(key, entry_value);
                total += Key<number, WireType::LengthDelimited>::size + varint_size(entry) + entry;
            }
            return total;
        } else if constexpr (is_optional<M>::value) {
            return value ? value_size<Kind, number>(*value) : 0;
        } else if constexpr (is_vector<M>::value) {
            std::uint64_t total = 0;
            if constexpr (std::is_same_v<Kind, kind::Message>) {
                for_each_prefetched<false, false>(value, [&](const auto& element) { total += nested_size<number>(element); });
            } else {
                total = Key<number, Scalar<Kind>::wire>::size * value.size();
                for (const auto& element : value) total += Scalar<Kind>::size(element);
            }
            return total;
        } else {
            return Scalar<Kind>::is_default(value) ? 0 : value_size<Kind, number>(value);
        }
    }
}

template <Message T>
inline std::uint64_t body_size(const T& message) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (std::uint64_t{0} + ... + field_size<T, I>(message));
    }(std::make_index_sequence<field_count<T>>{});
}

// ---------------------------------------------------------------------------------------------
// Writing
//
// The writer fills its output from the end towards the start: every function below takes the
// position just after what it writes and returns the position of its first byte. A nested
// message's body is so written before its length, which is then known, and no size has to be
// kept but the total.
//
// The output is one of two kinds. An ExactOutput is a buffer that the sizing walk has found the
// size of: nothing is checked while writing. A ChainOutput is a chain of blocks that grows while
// the message is written, so that one walk over the message does: each write first makes room for
// itself (a new block when the current one is full), and the blocks are copied into one buffer at
// the end. Lengths of nested messages are taken between positions counted from the end of the
// output (offset), which stay right when a body spans blocks.

// Output into one buffer of exactly the encoding's size.
struct ExactOutput {
    [[gnu::always_inline]] char* room(char* end, std::size_t) { return end; }
    [[gnu::always_inline]] std::uint64_t offset(const char* at) const { return 0 - reinterpret_cast<std::uintptr_t>(at); }
};

// Output into a chain of blocks allocated as it fills, each twice as large as the one before up
// to a limit (and at least as large as the write that starts it). Only the written bytes of each
// block are copied out; the blocks are freed with the chain.
class ChainOutput {
public:
    // Room every write asks for beyond the bytes of a text: a key and a length or value.
    static constexpr std::size_t slack = 16;
    static constexpr std::size_t first_block = std::size_t{64} << 10;
    static constexpr std::size_t largest_block = std::size_t{1} << 20;
    // How far ahead of the writing the output is prefetched.
    static constexpr std::size_t write_ahead = 1024;

    explicit ChainOutput(std::size_t first = first_block) {
        start_block(first, 0);
        end_ = last_->data + last_->size;
    }
    ChainOutput(const ChainOutput&) = delete;
    ChainOutput& operator=(const ChainOutput&) = delete;
    ~ChainOutput() {
        while (last_ != nullptr) {
            Block* const previous = last_->previous;
            ::operator delete(last_->data);
            last_ = previous;
        }
    }

    // The end of the output, where writing starts.
    char* end() const { return end_; }

    // A position at or before `end` with at least `size` bytes of room before it, in a new block if
    // the current one has less. The lines a little further on are asked for meanwhile, to be
    // written: a block is memory that no longer is in cache, and the walk waits on loading it.
    [[gnu::always_inline]] char* room(char* end, std::size_t size) {
        if (static_cast<std::size_t>(end - limit_) < size) [[unlikely]] return next_block(end, size);
        // An address, not a position in the block: it may lie before the block's start.
        __builtin_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(end) - write_ahead), 1);
        return end;
    }

    // The number of bytes written after `at`, a position in the current block.
    [[gnu::always_inline]] std::uint64_t offset(const char* at) const { return bias_ - reinterpret_cast<std::uintptr_t>(at); }

    // The bytes written, whose first is at `front` in the current block, after `prefix` bytes that
    // `fill(data)` writes.
    template <class Fill>
    std::string take(const char* front, std::size_t prefix, Fill&& fill) const {
        const std::size_t total = prefix + offset(front);
        std::string out;
        // The size the callback is given may exceed the one asked for: the string's capacity.
        out.resize_and_overwrite(total, [&](char* data, std::size_t) {
            fill(data);
            // The current block holds the start of the output, the first block its end.
            char* to = copy(data + prefix, front, last_->end());
            for (const Block* block = last_->previous; block != nullptr; block = block->previous) {
                to = copy(to, block->start, block->end());
            }
            return total;
        });
        return out;
    }

private:
    // A block: `size` bytes at `data`, of which those written are [start, end()) once the next
    // block is started. The header follows the bytes, so that a write before the bytes (one that
    // did not make room) lands outside the allocation, where the address sanitizer sees it.
    struct Block {
        Block* previous;
        char* data;
        std::size_t size;
        const char* start;
        const char* end() const { return data + size; }
    };

    static char* copy(char* to, const char* from, const char* stop) {
        const auto size = static_cast<std::size_t>(stop - from);
        if (size != 0) std::memcpy(to, from, size);
        return to + size;
    }

    // Starts writing into a new block of `size` bytes after `written` bytes in the blocks before.
    void start_block(std::size_t size, std::uint64_t written) {
        const std::size_t header = (size + alignof(Block) - 1) / alignof(Block) * alignof(Block);
        char* const data = static_cast<char*>(::operator new(header + sizeof(Block)));
        last_ = ::new (data + header) Block{.previous = last_, .data = data, .size = size, .start = nullptr};
        limit_ = data;
        bias_ = written + reinterpret_cast<std::uintptr_t>(data + size);
    }

    [[gnu::noinline]] char* next_block(char* end, std::size_t size) {
        // What is written in the current block ends its part of the output.
        last_->start = end;
        start_block(std::max(std::min(2 * last_->size, largest_block), size), offset(end));
        return last_->data + last_->size;
    }

    char* limit_ = nullptr;
    std::uintptr_t bias_ = 0;
    Block* last_ = nullptr;
    char* end_ = nullptr;
};

template <class Out, Message T> char* write_body(const T& message, char* end, Out& out);

// Writes the varint of a length before `end`: most bodies and texts are shorter than 128 bytes.
[[gnu::always_inline]] inline char* write_length(char* end, std::uint64_t length) {
    if (length < 0x80) [[likely]] {
        *--end = static_cast<char>(length);
        return end;
    }
    char* const start = end - varint_size(length);
    write_varint(start, length);
    return start;
}

template <std::uint32_t Number, WireType Wire>
[[gnu::always_inline]] inline char* write_key(char* end) {
    char* const start = end - Key<Number, Wire>::size;
    Key<Number, Wire>::write(start);
    return start;
}

template <std::uint32_t Number, class Out, Message M>
[[gnu::always_inline]] inline char* write_nested(const M& nested, char* end, Out& out) {
    const std::uint64_t after = out.offset(end);
    char* const body = out.room(write_body(nested, end, out), ChainOutput::slack);
    return write_key<Number, WireType::LengthDelimited>(write_length(body, out.offset(body) - after));
}

[[gnu::always_inline]] inline char* write_text(char* end, std::string_view v) {
    char* const start = end - v.size();
    write_bytes(start, v.data(), v.size());
    return write_length(start, v.size());
}

// Writes field `Number` of kind `Kind` holding `value`: its key and its value.
template <class Kind, std::uint32_t Number, class Out, class V>
[[gnu::always_inline]] inline char* write_value(const V& value, char* end, Out& out) {
    if constexpr (std::is_same_v<Kind, kind::Message>) {
        return write_nested<Number>(value, end, out);
    } else {
        using S = Scalar<Kind>;
        if constexpr (S::wire == WireType::LengthDelimited) {
            end = write_text(out.room(end, std::string_view(value).size() + ChainOutput::slack), value);
        } else {
            end = out.room(end, ChainOutput::slack);
            char* const start = end - S::size(value);
            S::write(start, value);
            end = start;
        }
        return write_key<Number, S::wire>(end);
    }
}

template <class Out, Message T, std::size_t I>
[[gnu::always_inline]] inline char* write_field(const T& message, char* end, Out& out) {
    constexpr const auto& field = field_at<T, I>;
    using F = std::remove_cvref_t<decltype(field)>;
    const auto& value = message.*(field.member);
    if constexpr (is_oneof<F>::value) {
        visit_oneof<std::tuple_size_v<decltype(field.cases)>>(value, [&]<std::size_t C>() {
            constexpr const auto& c = proto::at<C>(field_at<T, I>.cases);
            using Kind = typename std::remove_cvref_t<decltype(c)>::kind_type;
            if constexpr (std::is_same_v<Kind, kind::Message>) {
                if (const auto* nested = oneof_message<C>(value)) {
                    end = write_nested<c.number>(*nested, end, out);
                } else {
                    end = out.room(end, ChainOutput::slack);
                    *--end = 0;
                    end = write_key<c.number, WireType::LengthDelimited>(end);
                }
            } else {
                end = write_value<Kind, c.number>(*std::get_if<C + 1>(&value), end, out);
            }
        });
    } else {
        using Kind = typename F::kind_type;
        using M = typename F::member_type;
        constexpr std::uint32_t number = field.number;
        if constexpr (std::is_same_v<Kind, kind::Map>) {
            // Entries go out in ascending key order, so they are written from the last.
            for (auto entry = value.rbegin(); entry != value.rend(); ++entry) {
                const std::uint64_t after = out.offset(end);
                if (!entry->second.empty()) end = write_value<kind::Text, 2>(entry->second, end, out);
                if (!entry->first.empty()) end = write_value<kind::Text, 1>(entry->first, end, out);
                end = out.room(end, ChainOutput::slack);
                end = write_key<number, WireType::LengthDelimited>(write_length(end, out.offset(end) - after));
            }
        } else if constexpr (is_optional<M>::value) {
            if (value) end = write_value<Kind, number>(*value, end, out);
        } else if constexpr (is_vector<M>::value) {
            if constexpr (std::is_same_v<Kind, kind::Message>) {
                for_each_prefetched<true, true>(value, [&](const auto& element) { end = write_nested<number>(element, end, out); });
            } else {
                for (auto element = value.rbegin(); element != value.rend(); ++element) {
                    end = write_value<Kind, number>(*element, end, out);
                }
            }
        } else {
            if (!Scalar<Kind>::is_default(value)) end = write_value<Kind, number>(value, end, out);
        }
    }
    return end;
}

// Writes the body of `message` so that it ends at `end`, its fields from the last.
template <class Out, Message T>
inline char* write_body(const T& message, char* end, Out& out) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((end = write_field<Out, T, field_count<T> - 1 - I>(message, end, out)), ...);
    }(std::make_index_sequence<field_count<T>>{});
    return end;
}

// ---------------------------------------------------------------------------------------------
// Reading

// The input left to read. `exact` stays true while everything read is spelled exactly as the
// encoder writes it: fields in the order of their table, each field that does not repeat at most
// once, no unknown field, no value the encoder leaves out (a default without presence), and every
// varint in its shortest form holding a value the field's type keeps whole.
struct Reader {
    const unsigned char* pos;
    const unsigned char* end;
    bool exact = true;
    // Whether every message read under a field that the decode's policy reads apart (exact_apart
    // below) is exact on its own.
    bool apart_exact = true;
    std::size_t remaining() const { return static_cast<std::size_t>(end - pos); }
};

// Sets the error's description and returns false, so that a failing read is `return fail(...)`.
inline bool fail(ProtobufDecodeError& error, std::string description) {
    error.description = std::move(description);
    return false;
}

inline bool read_varint(Reader& in, std::uint64_t& value, ProtobufDecodeError& error) {
    // Most varints (keys, lengths of short texts and small messages, small numbers) are one byte.
    if (in.pos != in.end && *in.pos < 0x80) [[likely]] {
        value = *in.pos++;
        return true;
    }
    std::uint64_t result = 0;
    for (int i = 0; i < 10; ++i) {
        if (in.pos == in.end) break;
        const unsigned char byte = *in.pos++;
        if (i == 9 && byte > 1) break;
        result |= static_cast<std::uint64_t>(byte & 0x7f) << (7 * i);
        if (byte < 0x80) {
            // A last byte of zero after others only lengthens the varint.
            if (byte == 0 && i > 0) in.exact = false;
            value = result;
            return true;
        }
    }
    return fail(error, "invalid varint");
}

// read_key for keys of more than one byte, and for every fault.
bool read_long_key(Reader& in, std::uint32_t& number, WireType& wire, ProtobufDecodeError& error);

// Reads a key: its field number (not 0) and its wire type (0 to 5).
[[gnu::always_inline]] inline bool read_key(Reader& in, std::uint32_t& number, WireType& wire, ProtobufDecodeError& error) {
    if (in.pos != in.end) [[likely]] {
        const unsigned char byte = *in.pos;
        // One byte: fields 1 to 15, of any wire type up to 5.
        if (byte < 0x80 && byte >= 8 && (byte & 7) <= 5) [[likely]] {
            ++in.pos;
            number = byte >> 3;
            wire = static_cast<WireType>(byte & 7);
            return true;
        }
    }
    return read_long_key(in, number, wire, error);
}

// Whether the `size` bytes at `data` are all ASCII (and so UTF-8): a word at a time, the last
// word overlapping the one before it; texts shorter than a word in two overlapping halves.
[[gnu::always_inline]] inline bool is_ascii(const unsigned char* data, std::size_t size) {
    if (size >= 8) {
        std::uint64_t any = 0;
        std::uint64_t word;
        for (std::size_t i = 0; i + 8 <= size; i += 8) {
            std::memcpy(&word, data + i, 8);
            any |= word;
        }
        std::memcpy(&word, data + size - 8, 8);
        return ((any | word) & 0x8080808080808080ULL) == 0;
    }
    if (size >= 4) {
        std::uint32_t first;
        std::uint32_t last;
        std::memcpy(&first, data, 4);
        std::memcpy(&last, data + size - 4, 4);
        return ((first | last) & 0x80808080U) == 0;
    }
    unsigned any = 0;
    for (std::size_t i = 0; i < size; ++i) any |= data[i];
    return any < 0x80;
}
bool check_wire(WireType actual, WireType expected, ProtobufDecodeError& error);

// A length followed by that many bytes, as a view of the input.
inline bool read_length_delimited(Reader& in, std::string_view& bytes, ProtobufDecodeError& error) {
    std::uint64_t length = 0;
    if (!read_varint(in, length, error)) return false;
    if (length > in.remaining()) return fail(error, "buffer underflow");
    bytes = std::string_view(reinterpret_cast<const char*>(in.pos), static_cast<std::size_t>(length));
    in.pos += length;
    return true;
}
bool skip_field(Reader& in, std::uint32_t number, WireType wire, int budget, ProtobufDecodeError& error);

template <class Kind, class V>
bool read_scalar(Reader& in, WireType wire, V& value, ProtobufDecodeError& error) {
    if (!check_wire(wire, Scalar<Kind>::wire, error)) return false;
    if constexpr (std::is_same_v<Kind, kind::Text> || std::is_same_v<Kind, kind::Bytes>) {
        std::string_view bytes;
        if (!read_length_delimited(in, bytes, error)) return false;
        if constexpr (std::is_same_v<Kind, kind::Text>) {
            const auto* text = reinterpret_cast<const unsigned char*>(bytes.data());
            if (!is_ascii(text, bytes.size()) && !is_utf8(text, bytes.size())) {
                return fail(error, "invalid string value: data is not UTF-8 encoded");
            }
        }
        if constexpr (std::is_same_v<V, std::string>) {
            // Most fields are read once, into an empty string: built at its size, not grown.
            if (value.empty()) {
                value = std::string(bytes.data(), bytes.size());
            } else {
                value.assign(bytes.data(), bytes.size());
            }
        } else {
            value.assign(bytes.data(), bytes.size());
        }
    } else if constexpr (std::is_same_v<Kind, kind::Float>) {
        if (in.remaining() < 4) return fail(error, "buffer underflow");
        std::memcpy(&value, in.pos, 4);
        in.pos += 4;
    } else {
        std::uint64_t bits = 0;
        if (!read_varint(in, bits, error)) return false;
        // Bits the value does not keep are not written back.
        if constexpr (std::is_same_v<Kind, kind::Bool>) {
            if (bits > 1) in.exact = false;
            value = bits != 0;
        } else if constexpr (std::is_same_v<Kind, kind::UInt32>) {
            if (bits > 0xFFFFFFFFULL) in.exact = false;
            value = static_cast<std::uint32_t>(bits);
        } else if constexpr (std::is_same_v<Kind, kind::UInt64>) {
            value = bits;
        } else if constexpr (std::is_same_v<Kind, kind::Int64>) {
            value = static_cast<std::int64_t>(bits);
        } else {
            const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
            if (static_cast<std::uint64_t>(static_cast<std::int64_t>(low)) != bits) in.exact = false;
            value = static_cast<V>(low);
        }
    }
    return true;
}

// Which lists of messages a decode keeps: Keep::template keeps<O>(number) for the repeated message
// field `number` of O. A list it does not keep is read and checked like any other, each element
// dropped once read, and stays empty; a caller that reads only part of a message can so decode the
// rest without holding it (many small messages decode to many times their bytes).
struct KeepAll {
    template <class O>
    static constexpr bool keeps(std::uint32_t) {
        return true;
    }
};

// Whether the decode's policy reads the optional message field `number` of O apart: its length
// and body get an exactness of their own (Reader::apart_exact), so that a stored message inside
// another message is vouched for as decode_stored vouches for one on its own. A policy names such
// fields with `template <class O> static constexpr bool apart(std::uint32_t number)`; without it,
// none.
template <class Keep, class O>
constexpr bool exact_apart(std::uint32_t number) {
    if constexpr (requires { Keep::template apart<O>(number); }) {
        return Keep::template apart<O>(number);
    } else {
        return false;
    }
}

template <class Keep, Message T>
bool read_body(T& message, Reader& in, const unsigned char* limit, int budget, ProtobufDecodeError& error);

// A length followed by a body of that length, read into `message` (merging into what it holds).
template <class Keep, Message T>
bool read_delimited(T& message, Reader& in, int budget, ProtobufDecodeError& error) {
    std::uint64_t length = 0;
    if (!read_varint(in, length, error)) return false;
    if (length > in.remaining()) return fail(error, "buffer underflow");
    return read_body<Keep>(message, in, in.pos + length, budget, error);
}

// A nested message field: checks its wire type and the budget, then reads one level deeper.
template <class Keep, Message T>
bool read_nested(T& message, Reader& in, WireType wire, int budget, ProtobufDecodeError& error) {
    if (!check_wire(wire, WireType::LengthDelimited, error)) return false;
    if (budget <= 0) return fail(error, "recursion limit reached");
    return read_delimited<Keep>(message, in, budget - 1, error);
}

// A boxed message: the same, but an empty body leaves an empty box empty (the default message),
// so that a case without content allocates nothing.
template <class Keep, Message T>
bool read_nested(Box<T>& box, Reader& in, WireType wire, int budget, ProtobufDecodeError& error) {
    if (!check_wire(wire, WireType::LengthDelimited, error)) return false;
    if (budget <= 0) return fail(error, "recursion limit reached");
    std::uint64_t length = 0;
    if (!read_varint(in, length, error)) return false;
    if (length > in.remaining()) return fail(error, "buffer underflow");
    if (length == 0) return true;
    return read_body<Keep>(*box, in, in.pos + length, budget - 1, error);
}

bool read_map_entry(std::map<std::string, std::string>& map, Reader& in, WireType wire, int budget,
                    ProtobufDecodeError& error);


template <class Keep, class Kind, class O, class M>
bool read_field(const Field<Kind, O, M>& field, O& message, Reader& in, WireType wire, int budget, ProtobufDecodeError& error) {
    M& value = message.*(field.member);
    if constexpr (std::is_same_v<Kind, kind::Message>) {
        if constexpr (is_optional<M>::value) {
            const bool again = value.has_value();
            if (!value) value.emplace();
            if (!exact_apart<Keep, O>(field.number)) return read_nested<Keep>(*value, in, wire, budget, error);
            // Read apart: a second occurrence merges into the first, which is another spelling
            // of the merged message. What the part is spelled like counts for the enclosing
            // message as well.
            const bool enclosing = in.exact;
            in.exact = !again;
            const bool ok = read_nested<Keep>(*value, in, wire, budget, error);
            in.apart_exact = in.apart_exact && in.exact;
            in.exact = enclosing && in.exact;
            return ok;
        } else {
            if (!Keep::template keeps<O>(field.number)) {
                typename M::value_type dropped{};
                return read_nested<Keep>(dropped, in, wire, budget, error);
            }
            return read_nested<Keep>(value.emplace_back(), in, wire, budget, error);
        }
    } else if constexpr (std::is_same_v<Kind, kind::Map>) {
        return read_map_entry(value, in, wire, budget, error);
    } else {
        if constexpr (is_optional<M>::value) {
            if (!value) value.emplace();
            return read_scalar<Kind>(in, wire, *value, error);
        } else if constexpr (is_vector<M>::value) {
            return read_scalar<Kind>(in, wire, value.emplace_back(), error);
        } else {
            if (!read_scalar<Kind>(in, wire, value, error)) return false;
            // Without presence, a default value is left out.
            if (Scalar<Kind>::is_default(value)) in.exact = false;
            return true;
        }
    }
}

template <class Keep, std::size_t I, class Kind, class V>
bool read_case(V& variant, Reader& in, WireType wire, int budget, ProtobufDecodeError& error) {
    // An occurrence of the case already set merges into it; another case starts afresh.
    if (variant.index() != I) variant.template emplace<I>();
    auto& value = *std::get_if<I>(&variant);
    if constexpr (std::is_same_v<Kind, kind::Message>) {
        return read_nested<Keep>(value, in, wire, budget, error);
    } else {
        return read_scalar<Kind>(in, wire, value, error);
    }
}

template <class F>
bool field_has_number(const F& field, std::uint32_t number) {
    if constexpr (requires { field.cases; }) {
        return proto::apply([&](const auto&... c) { return ((c.number == number) || ...); }, field.cases);
    } else {
        return field.number == number;
    }
}

template <class Keep, class O, class V, class... C>
bool read_field(const OneOf<O, V, C...>& field, O& message, Reader& in, WireType wire, std::uint32_t number, int budget,
                ProtobufDecodeError& error) {
    V& value = message.*(field.member);
    bool ok = true;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)((proto::at<I>(field.cases).number == number
                    ? (ok = read_case<Keep, I + 1, typename std::tuple_element_t<I, std::tuple<C...>>::kind_type>(value, in, wire, budget,
                                                                                                          error),
                       true)
                    : false) ||
               ...);
    }(std::index_sequence_for<C...>{});
    return ok;
}

// Counts, among the keys of the body [pos, limit), those whose field number is numbers[i], into
// counts[i] (adding to what they hold). It only sizes the lists before the body is read: a
// malformed body stops the count early and the read that follows reports the fault.
void count_fields(const unsigned char* pos, const unsigned char* limit, const std::uint32_t* numbers, std::size_t* counts,
                  std::size_t size);

// count_fields, with the common fields inline: a one-byte key of a length-delimited field and a
// length of one or two bytes. The first field of another form leaves the rest of the body to
// count_fields.
template <std::size_t Size>
[[gnu::always_inline]] inline void count_short_fields(const unsigned char* pos, const unsigned char* limit,
                                                      const std::uint32_t (&numbers)[Size], std::size_t (&counts)[Size]) {
    while (limit - pos >= 3) {
        const unsigned key = pos[0];
        if (key >= 0x80 || (key & 7) != static_cast<unsigned>(WireType::LengthDelimited)) break;
        std::size_t length = pos[1];
        std::size_t header = 2;
        if (length >= 0x80) {
            if (pos[2] >= 0x80) break;
            length = (length & 0x7f) | (std::size_t{pos[2]} << 7);
            header = 3;
        }
        for (std::size_t i = 0; i < Size; ++i) counts[i] += numbers[i] == (key >> 3);
        if (length > static_cast<std::size_t>(limit - pos) - header) return;
        pos += header + length;
    }
    if (pos < limit) count_fields(pos, limit, numbers, counts, Size);
}

template <class F> struct is_list_field : std::false_type {};
template <class Kind, class O, class M> struct is_list_field<Field<Kind, O, M>> : is_vector<M> {};

// Fields written as several occurrences in a row: lists and maps.
template <class F> struct is_repeated_field : is_list_field<F> {};
template <class O, class M> struct is_repeated_field<Field<kind::Map, O, M>> : std::true_type {};

// Reserves every list of `message` for the occurrences the body [pos, limit) holds. A list that
// already holds elements (a message read again merges into itself) grows at least geometrically,
// so repeated merges stay linear.
template <class Keep, Message T>
void reserve_lists(T& message, const unsigned char* pos, const unsigned char* limit) {
    using Fields = std::remove_cvref_t<decltype(Describe<T>::fields)>;
    constexpr auto lists = []<std::size_t... I>(std::index_sequence<I...>) {
        return (std::size_t{0} + ... + (is_list_field<std::tuple_element_t<I, Fields>>::value ? 1 : 0));
    }(std::make_index_sequence<std::tuple_size_v<Fields>>{});
    if constexpr (lists > 0) {
        std::uint32_t numbers[lists];
        std::size_t counts[lists] = {};
        std::size_t next = 0;
        proto::apply(
            [&](const auto&... field) {
                (
                    [&] {
                        if constexpr (is_list_field<std::remove_cvref_t<decltype(field)>>::value) numbers[next++] = field.number;
                    }(),
                    ...);
            },
            Describe<T>::fields);
        count_short_fields(pos, limit, numbers, counts);
        next = 0;
        proto::apply(
            [&](const auto&... field) {
                (
                    [&] {
                        if constexpr (is_list_field<std::remove_cvref_t<decltype(field)>>::value) {
                            auto& list = message.*(field.member);
                            const std::size_t count = counts[next++];
                            if (Keep::template keeps<T>(field.number) && count > list.capacity() - list.size()) {
                                list.reserve(list.empty() ? count : std::max(list.size() + count, 2 * list.capacity()));
                            }
                        }
                    }(),
                    ...);
            },
            Describe<T>::fields);
    }
}

template <class Keep, Message T>
bool read_body(T& message, Reader& in, const unsigned char* limit, int budget, ProtobufDecodeError& error) {
    reserve_lists<Keep>(message, in.pos, limit);
    // The place in the table of the field read last, for the exactness of the order.
    std::size_t last = 0;
    bool any = false;
    while (in.pos < limit) {
        std::uint32_t number = 0;
        WireType wire = WireType::Varint;
        if (!read_key(in, number, wire, error)) return false;
        bool found = false;
        bool ok = true;
        std::size_t place = 0;
        proto::apply(
            [&](const auto&... field) {
                (void)((field_has_number(field, number)
                            ? (found = true,
                               [&] {
                                   constexpr bool repeats = is_repeated_field<std::remove_cvref_t<decltype(field)>>::value;
                                   if (any && (place < last || (place == last && !repeats))) in.exact = false;
                                   last = place;
                                   any = true;
                               }(),
                               ok = [&] {
                                   bool read_ok;
                                   if constexpr (requires { field.cases; }) {
                                       read_ok = read_field<Keep>(field, message, in, wire, number, budget, error);
                                   } else {
                                       read_ok = read_field<Keep>(field, message, in, wire, budget, error);
                                   }
                                   if (!read_ok) error.stack.push_back({Describe<T>::name, field.name});
                                   return read_ok;
                               }(),
                               true)
                            : (++place, false)) ||
                       ...);
            },
            Describe<T>::fields);
        if (!found) {
            in.exact = false;
            ok = skip_field(in, number, wire, budget, error);
        }
        if (!ok) return false;
    }
    if (in.pos != limit) return fail(error, "delimited length exceeded");
    return true;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Generic operations of every message

// The number of bytes encode_message writes for `message`.
template <Message T>
std::uint64_t message_size(const T& message) {
    return detail::body_size(message);
}

namespace detail {

// The encoding of `message` after the varint of its size with `Prefixed`, written by the sizing
// walk and then the writing walk into one buffer of its size.
template <bool Prefixed, Message T>
std::string encode_sized(const T& message) {
    const std::uint64_t size = body_size(message);
    const std::size_t total = (Prefixed ? varint_size(size) : 0) + size;
    std::string out;
    out.resize_and_overwrite(total, [&](char* data, std::size_t) {
        ExactOutput exact;
        write_body(message, data + total, exact);
        if constexpr (Prefixed) write_varint(data, size);
        return total;
    });
    return out;
}

// The same bytes written by one walk into a chain of blocks (the first of `first_block` bytes),
// then copied into one buffer.
template <bool Prefixed, Message T>
std::string encode_chained(const T& message, std::size_t first_block = ChainOutput::first_block) {
    ChainOutput chain(first_block);
    const char* const front = write_body(message, chain.end(), chain);
    const std::uint64_t size = chain.offset(front);
    if constexpr (Prefixed) {
        return chain.take(front, varint_size(size), [&](char* data) { write_varint(data, size); });
    } else {
        return chain.take(front, 0, [](char*) {});
    }
}

// The elements of the lists of messages in a message and in the messages it holds directly (not
// through a list or a oneof), and the encoded size of the first few of each list.
struct ListedElements {
    std::size_t count = 0;
    std::size_t sampled = 0;
    std::uint64_t sampled_bytes = 0;
};

// How many elements at the start of each list are sized into ListedElements.
inline constexpr std::size_t sampled_elements = 16;

// Counts the elements into `listed`, and with `Sample` sizes the first few of each list.
template <bool Sample, Message T>
void list_elements(const T& message, ListedElements& listed) {
    proto::apply(
        [&](const auto&... field) {
            (
                [&] {
                    using F = std::remove_cvref_t<decltype(field)>;
                    if constexpr (!is_oneof<F>::value) {
                        if constexpr (std::is_same_v<typename F::kind_type, kind::Message>) {
                            using M = typename F::member_type;
                            const M& value = message.*(field.member);
                            if constexpr (is_vector<M>::value) {
                                listed.count += value.size();
                                if constexpr (Sample) {
                                    const std::size_t sampled = std::min(value.size(), sampled_elements);
                                    for (std::size_t i = 0; i < sampled; ++i) listed.sampled_bytes += body_size(value[i]);
                                    listed.sampled += sampled;
                                }
                            } else if constexpr (is_optional<M>::value) {
                                if (value) list_elements<Sample>(*value, listed);
                            } else {
                                list_elements<Sample>(value, listed);
                            }
                        }
                    }
                }(),
                ...);
        },
        Describe<T>::fields);
}

// Whether `message` is encoded in one walk (encode_chained) rather than two (encode_sized). The
// sizing walk costs about as much per element as the writing walk once a message's structure is
// larger than the cache (some 40 to 70 ns per element of a room), while the one walk costs a copy
// of every byte written (some 0.1 ns per byte) and twice the memory while it copies. The one walk
// is so taken for many elements of a few hundred bytes, as their lists' first elements show;
// messages of few elements, or of long texts (the scripts and configurations of a compiled room),
// take two.
inline constexpr std::size_t chained_elements = 4096;
inline constexpr std::uint64_t chained_element_bytes = 512;

template <Message T>
bool encodes_in_one_walk(const T& message) {
    // Most messages have too few elements: those are only counted.
    ListedElements counted;
    list_elements<false>(message, counted);
    if (counted.count < chained_elements) return false;
    ListedElements listed;
    list_elements<true>(message, listed);
    return listed.sampled_bytes <= chained_element_bytes * listed.sampled;
}

}  // namespace detail

// The plain encoding of `message` (no length prefix).
template <Message T>
std::string encode_message(const T& message) {
    if (detail::encodes_in_one_walk(message)) return detail::encode_chained<false>(message);
    return detail::encode_sized<false>(message);
}

// The varint of the message size followed by the plain encoding.
template <Message T>
std::string encode_length_prefixed(const T& message) {
    if (detail::encodes_in_one_walk(message)) return detail::encode_chained<true>(message);
    return detail::encode_sized<true>(message);
}

namespace detail {
// What reading a length-delimited message found besides the message: the number of bytes it took
// (its length and its body), whether they are exactly the message's encoding, and whether the
// parts read apart are each exactly theirs (see Reader).
struct ReadLengthPrefixed {
    std::size_t size = 0;
    bool exact = true;
    bool apart_exact = true;
};

// Reads the length-delimited message at the start of `bytes` into `message`.
template <class Keep, Message T>
DecodeResult<ReadLengthPrefixed> read_length_prefixed(T& message, std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    Reader in{data, data + bytes.size()};
    ProtobufDecodeError error;
    if (!read_delimited<Keep>(message, in, decode_recursion_limit - 1, error)) return std::unexpected(std::move(error));
    return ReadLengthPrefixed{static_cast<std::size_t>(in.pos - data), in.exact, in.apart_exact};
}
}  // namespace detail

// Reads a varint length N, then exactly N bytes as one message. Bytes after them are ignored.
// Keep (detail::KeepAll) may leave lists of messages that the caller does not read unkept.
template <Message T, class Keep = detail::KeepAll>
DecodeResult<T> decode_length_prefixed(std::string_view bytes) {
    T message{};
    auto read = detail::read_length_prefixed<Keep>(message, bytes);
    if (!read) return std::unexpected(std::move(read.error()));
    return message;
}

// decode_length_prefixed<T>, also telling whether the stored bytes are exactly the encoding of the
// result, as the reading finds it (nothing is encoded again).
template <Message T>
DecodeResult<Decoded<T>> decode_stored(std::string_view bytes) {
    Decoded<T> decoded{};
    auto read = detail::read_length_prefixed<detail::KeepAll>(static_cast<T&>(decoded), bytes);
    if (!read) return std::unexpected(std::move(read.error()));
    decoded.exact_encoding = read->exact;
    decoded.trailing_bytes = bytes.size() - read->size;
    return decoded;
}

// The generic operations take a decoded message as the message it holds.
template <Message T>
std::uint64_t message_size(const Decoded<T>& message) {
    return message_size(static_cast<const T&>(message));
}
template <Message T>
std::string encode_message(const Decoded<T>& message) {
    return encode_message(static_cast<const T&>(message));
}
template <Message T>
std::string encode_length_prefixed(const Decoded<T>& message) {
    return encode_length_prefixed(static_cast<const T&>(message));
}

}  // namespace vob::proto
