// Debug text of protobuf messages, generic over the field tables, in two forms of one layout.
//
// Single-line form (debug_text):
//     DataRoom { id: "r", name: "", description: "", governance_protocol: Some(GovernanceProtocol {
//     policy: Some(StaticDataRoomPolicy(StaticDataRoomPolicy)) }), initial_configuration: None }
// (one line; wrapped here). Multi-line form (debug_text_pretty): the same tokens, with every field,
// list element, map entry and Some/case content on a line of its own, followed by ",", and each
// level indented four spaces further:
//     DataRoom {
//         id: "r",
//         governance_protocol: Some(
//             GovernanceProtocol {
//                 policy: Some(
//                     StaticDataRoomPolicy(
//                         StaticDataRoomPolicy,
//                     ),
//                 ),
//             },
//         ),
//         initial_configuration: None,
//     }
//
// Rules, for both forms:
// - A message is its name, then its fields in table order as `name: value` between braces; every
//   field is shown, defaults included. A message without fields is its name alone.
// - Texts are in double quotes, escaped as every debug form of a text is (base::debug_quoted): `"`
//   and `\` with a backslash, line feed, carriage return, tab and NUL as \n, \r, \t and \0, other
//   control, non-printable and combining characters as \u{hex}; the rest, non-ASCII too, as it is.
// - Byte strings are lists of decimal byte values on one line, in both forms: [104, 105]. One
//   longer than 1024 bytes shows its first 32 bytes and its length: [1, 2, ..., 32, ... (5000 bytes)].
// - Numbers in decimal; booleans true / false; floats in the shortest form that reads back, with
//   ".0" added to whole numbers, and NaN, inf, -inf. Enumerations by enumerator name when
//   EnumNames knows the number, otherwise the number.
// - Fields with presence: None, or Some(value). A oneof: None when unset, otherwise
//   Some(CaseName(value)).
// - Lists: [a, b] (empty: []); maps: {"key": "value"} in key order (empty: {}).
// - A text longer than 1 MiB (debug_text_limit) is cut at that length (at a character boundary)
//   and ends with " ... (debug text cut at 1048576 bytes)" (base::bound_debug_text, which bounds
//   error texts too); the rest of the message is not rendered.
#pragma once

#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vob/proto/describe.hpp"

namespace vob::proto {

// Appends `text` in double quotes with the escapes listed above (base::append_debug_quoted).
void append_debug_quoted(std::string& out, std::string_view text);

// A list of texts as the debug form shows it: ["a", "b"], each quoted as above ([] when empty).
std::string debug_list(std::span<const std::string> list);

// Debug texts are for people reading errors: bounded, so that a large message cannot make an
// error text of gigabytes (base::debug_text_limit).
inline constexpr std::size_t debug_text_limit = std::size_t{1} << 20;
// Byte strings longer than this show only their first debug_bytes_shown bytes and their length.
inline constexpr std::size_t debug_bytes_limit = 1024;
inline constexpr std::size_t debug_bytes_shown = 32;

namespace detail {

class DebugWriter {
public:
    explicit DebugWriter(bool pretty) : pretty_(pretty) {}

    std::string take() { return std::move(out_); }
    void raw(std::string_view text) {
        if (full_) return;
        out_ += text;
        bound();
    }
    void quoted(std::string_view text) {
        if (full_) return;
        // Every character takes at least one byte of the text, so a prefix of the room left is enough.
        append_debug_quoted(out_, text.substr(0, debug_text_limit - out_.size() + 1));
        bound();
    }
    void byte_list(std::string_view bytes);
    void number(std::uint64_t value);
    void number(std::int64_t value);
    void floating(float value);

    // A sequence of items between `open` and `close`: [a, b] or the multi-line layout.
    // `item(i)` writes item i.
    template <class F>
    void items(std::string_view open, std::string_view close, std::size_t count, F&& item) {
        if (count == 0) {
            raw(open);
            raw(close);
            return;
        }
        raw(open);
        ++depth_;
        for (std::size_t i = 0; i < count; ++i) {
            if (pretty_) {
                newline();
            } else if (i > 0) {
                raw(", ");
            }
            item(i);
            if (pretty_) raw(",");
        }
        --depth_;
        if (pretty_) newline();
        raw(close);
    }

    // name(content): Some(x), a oneof case, a tuple.
    template <class F>
    void wrapped(std::string_view name, F&& content) {
        raw(name);
        items("(", ")", 1, [&](std::size_t) { content(); });
    }

    // Name { field: value, ... }
    template <class F>
    void record(std::string_view name, std::size_t count, F&& field) {
        raw(name);
        if (count == 0) return;
        if (pretty_) {
            items(" {", "}", count, field);
        } else {
            raw(" { ");
            for (std::size_t i = 0; i < count; ++i) {
                if (i > 0) raw(", ");
                field(i);
            }
            raw(" }");
        }
    }

private:
    void newline() {
        if (full_) return;
        out_ += '\n';
        out_.append(static_cast<std::size_t>(depth_) * 4, ' ');
        bound();
    }
    // Past the limit, cuts the text and marks it; nothing is written after that.
    void bound() {
        if (out_.size() > debug_text_limit) cut();
    }
    void cut();

    std::string out_;
    bool pretty_;
    bool full_ = false;
    int depth_ = 0;
};

template <Message T> void debug_message(DebugWriter& w, const T& message);

template <class E>
void debug_enum(DebugWriter& w, E value) {
    if constexpr (requires { EnumNames<E>::values; }) {
        for (const auto& [enumerator, name] : EnumNames<E>::values) {
            if (enumerator == value) {
                w.raw(name);
                return;
            }
        }
    }
    w.number(static_cast<std::int64_t>(static_cast<std::int32_t>(value)));
}

template <class Kind, class V>
void debug_value(DebugWriter& w, const V& value) {
    if constexpr (std::is_same_v<Kind, kind::Message>) {
        debug_message(w, value);
    } else if constexpr (std::is_same_v<Kind, kind::Text>) {
        w.quoted(value);
    } else if constexpr (std::is_same_v<Kind, kind::Bytes>) {
        w.byte_list(value);
    } else if constexpr (std::is_same_v<Kind, kind::Bool>) {
        w.raw(value ? "true" : "false");
    } else if constexpr (std::is_same_v<Kind, kind::UInt32> || std::is_same_v<Kind, kind::UInt64>) {
        w.number(static_cast<std::uint64_t>(value));
    } else if constexpr (std::is_same_v<Kind, kind::Int32> || std::is_same_v<Kind, kind::Int64>) {
        w.number(static_cast<std::int64_t>(value));
    } else if constexpr (std::is_same_v<Kind, kind::Enum>) {
        debug_enum(w, value);
    } else if constexpr (std::is_same_v<Kind, kind::Float>) {
        w.floating(value);
    }
}

template <class Kind, class O, class M>
void debug_field_value(DebugWriter& w, const Field<Kind, O, M>& field, const O& message) {
    const M& value = message.*(field.member);
    if constexpr (std::is_same_v<Kind, kind::Map>) {
        auto it = value.begin();
        w.items("{", "}", value.size(), [&](std::size_t) {
            w.quoted(it->first);
            w.raw(": ");
            w.quoted(it->second);
            ++it;
        });
    } else if constexpr (is_optional<M>::value) {
        if (value) {
            w.wrapped("Some", [&] { debug_value<Kind>(w, *value); });
        } else {
            w.raw("None");
        }
    } else if constexpr (is_vector<M>::value) {
        w.items("[", "]", value.size(), [&](std::size_t i) { debug_value<Kind>(w, value[i]); });
    } else {
        debug_value<Kind>(w, value);
    }
}

template <class O, class V, class... C>
void debug_field_value(DebugWriter& w, const OneOf<O, V, C...>& field, const O& message) {
    const V& value = message.*(field.member);
    if (value.index() == 0) {
        w.raw("None");
        return;
    }
    w.wrapped("Some", [&] {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (void)((value.index() == I + 1 ? (w.wrapped(proto::at<I>(field.cases).name,
                                                       [&] {
                                                           using Kind = typename std::tuple_element_t<I, std::tuple<C...>>::kind_type;
                                                           debug_value<Kind>(w, unboxed(*std::get_if<I + 1>(&value)));
                                                       }),
                                              true)
                                           : false) ||
                   ...);
        }(std::index_sequence_for<C...>{});
    });
}

template <Message T>
void debug_message(DebugWriter& w, const T& message) {
    constexpr auto& fields = Describe<T>::fields;
    constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
    w.record(Describe<T>::name, count, [&](std::size_t i) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (void)((i == I ? (w.raw(proto::at<I>(fields).name), w.raw(": "), debug_field_value(w, proto::at<I>(fields), message), true)
                           : false) ||
                   ...);
        }(std::make_index_sequence<count>{});
    });
}

// A list whose items are made one at a time when shown (for example decoded again from their
// bytes), so that they are never all held at once: `size()`, and `with(i, f)` calling f with item i.
template <class T>
concept MadeList = requires(const T& list) {
    typename T::made_list;
    list.size();
};

template <class T>
void debug_any(DebugWriter& w, const T& value) {
    if constexpr (MadeList<T>) {
        w.items("[", "]", value.size(), [&](std::size_t i) { value.with(i, [&](const auto& item) { debug_any(w, item); }); });
    } else if constexpr (requires { typename T::message_type; }) {
        // A decoded message (codec.hpp) shows as the message it holds.
        debug_message(w, static_cast<const typename T::message_type&>(value));
    } else if constexpr (is_vector<T>::value) {
        w.items("[", "]", value.size(), [&](std::size_t i) { debug_any(w, value[i]); });
    } else if constexpr (is_optional<T>::value) {
        if (value) {
            w.wrapped("Some", [&] { debug_any(w, *value); });
        } else {
            w.raw("None");
        }
    } else {
        debug_message(w, value);
    }
}

template <class... T>
std::string debug_render(bool pretty, const T&... values) {
    DebugWriter w(pretty);
    if constexpr (sizeof...(T) == 1) {
        (debug_any(w, values), ...);
    } else {
        const std::tuple<const T&...> all{values...};
        w.items("(", ")", sizeof...(T), [&](std::size_t i) {
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                (void)((i == I ? (debug_any(w, std::get<I>(all)), true) : false) || ...);
            }(std::index_sequence_for<T...>{});
        });
    }
    return w.take();
}

}  // namespace detail

// Single-line debug text of a message, a list of messages (`[a, b]`) or, given several values, of
// the tuple of them (`(a, [b, c])`).
template <class... T>
std::string debug_text(const T&... values) {
    return detail::debug_render(false, values...);
}

// The same in the multi-line form.
template <class... T>
std::string debug_text_pretty(const T&... values) {
    return detail::debug_render(true, values...);
}

}  // namespace vob::proto
