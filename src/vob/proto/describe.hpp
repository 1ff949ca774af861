// Declaring a protobuf message once: a plain aggregate struct and one field table.
//
//     struct ComputeNodeAirlock {
//         std::uint64_t quota_bytes = 0;
//         std::string airlocked_dependency;
//         friend bool operator==(const ComputeNodeAirlock&, const ComputeNodeAirlock&) = default;
//     };
//     template <> struct proto::Describe<data_room::ComputeNodeAirlock> {
//         static constexpr std::string_view name = "ComputeNodeAirlock";
//         static constexpr auto fields = proto::field_list(
//             proto::uint64(1, "quota_bytes", &data_room::ComputeNodeAirlock::quota_bytes),
//             proto::text(2, "airlocked_dependency", &data_room::ComputeNodeAirlock::airlocked_dependency));
//     };
//
// Size, encoding, decoding and debug text are generic over the table (codec.hpp, debug.hpp).
// The table (a FieldList, below) lists the fields in the order they are written; a oneof stands at the place of its
// lowest field number. The names are the ones decode errors and debug text report.
//
// The member type gives the cardinality of a field:
//   T                      singular, no presence: written when not the default (empty, 0, false)
//   std::optional<T>       singular with presence: written whenever present, even when empty
//   std::vector<T>         repeated (texts, byte strings, messages): every element, in order
//   std::map<string,string> map of texts, entries written in ascending key order
//   std::variant<std::monostate, A, B, ...>   a oneof; the cases are listed in the variant's order.
//                          A message case may be held as Box<A> (box.hpp), which keeps a large
//                          message out of the variant and so out of every list around it.
// Byte strings are held in std::string, like texts; the field kind decides how they are read and
// shown. A message that is only encoded may hold them in std::string_view instead, to write bytes
// kept elsewhere without copying them first. Enumerations are enum classes over std::int32_t (or plain std::int32_t); a decoded number
// that names no enumerator is kept as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vob/proto/box.hpp"
#include "vob/proto/wire.hpp"

namespace vob::proto {

// The fields of a message (or the cases of a oneof) in order: a flat aggregate, one base per entry.
// It is read like a std::tuple (std::tuple_size, std::tuple_element, proto::at<I>, proto::apply)
// but costs the compiler far less to build: every message header builds one per message, and a
// std::tuple checks the constraints of all its constructors for each distinct list of types.
template <std::size_t I, class F>
struct FieldEntry {
    F value;
};

template <class Indices, class... F>
struct FieldListOf;
template <std::size_t... I, class... F>
struct FieldListOf<std::index_sequence<I...>, F...> : FieldEntry<I, F>... {};

template <class... F>
using FieldList = FieldListOf<std::index_sequence_for<F...>, F...>;

template <class... F>
constexpr FieldList<F...> field_list(F... entries) {
    return {{entries}...};
}

// Entry I of a field list.
template <std::size_t I, class F>
constexpr const F& at(const FieldEntry<I, F>& entry) {
    return entry.value;
}

// std::apply over a field list: calls `f` with every entry in order.
template <class Fn, std::size_t... I, class... F>
constexpr decltype(auto) apply(Fn&& f, const FieldListOf<std::index_sequence<I...>, F...>& list) {
    return static_cast<Fn&&>(f)(static_cast<const FieldEntry<I, F>&>(list).value...);
}

namespace detail {
template <std::size_t I, class F>
F field_entry_type(const FieldEntry<I, F>&);
}  // namespace detail

}  // namespace vob::proto

template <std::size_t... I, class... F>
struct std::tuple_size<vob::proto::FieldListOf<std::index_sequence<I...>, F...>> : std::integral_constant<std::size_t, sizeof...(F)> {};
template <std::size_t J, std::size_t... I, class... F>
struct std::tuple_element<J, vob::proto::FieldListOf<std::index_sequence<I...>, F...>> {
    using type = decltype(vob::proto::detail::field_entry_type<J>(std::declval<const vob::proto::FieldListOf<std::index_sequence<I...>, F...>&>()));
};

namespace vob::proto {

// Specialised once per message: `name` and `fields`.
template <class T>
struct Describe;

// Base of the Describe of a message without fields.
struct NoFields {
    static constexpr FieldList<> fields{};
};

template <class T>
concept Message = requires {
    { Describe<T>::name } -> std::convertible_to<std::string_view>;
    Describe<T>::fields;
};

// Optional names of enumerators, used by the debug text; without it a value shows as its number.
//     template <> struct proto::EnumNames<ComputeNodeOutputFormat> {
//         static constexpr std::array<std::pair<ComputeNodeOutputFormat, std::string_view>, 2> values{...};
//     };
template <class E>
struct EnumNames;

namespace kind {
struct Text {};
struct Bytes {};
struct Bool {};
struct UInt32 {};
struct UInt64 {};
struct Int32 {};
struct Int64 {};
struct Enum {};
struct Float {};
struct Message {};
struct Map {};
}  // namespace kind

namespace detail {
template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};
template <class T> struct is_vector : std::false_type {};
template <class T, class A> struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T> struct is_variant : std::false_type {};
template <class... T> struct is_variant<std::variant<T...>> : std::true_type {};

// The value type of a field: T of T, std::optional<T> and std::vector<T>.
template <class T> struct element { using type = T; };
template <class T> struct element<std::optional<T>> { using type = T; };
template <class T, class A> struct element<std::vector<T, A>> { using type = T; };
template <class T> using element_t = typename element<T>::type;

template <class Kind, class V>
constexpr bool scalar_fits() {
    if constexpr (std::is_same_v<Kind, kind::Text> || std::is_same_v<Kind, kind::Bytes>) {
        // A std::string_view member makes a message that can be encoded but not decoded.
        return std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>;
    } else if constexpr (std::is_same_v<Kind, kind::Bool>) {
        return std::is_same_v<V, bool>;
    } else if constexpr (std::is_same_v<Kind, kind::UInt32>) {
        return std::is_same_v<V, std::uint32_t>;
    } else if constexpr (std::is_same_v<Kind, kind::UInt64>) {
        return std::is_same_v<V, std::uint64_t>;
    } else if constexpr (std::is_same_v<Kind, kind::Int32>) {
        return std::is_same_v<V, std::int32_t>;
    } else if constexpr (std::is_same_v<Kind, kind::Int64>) {
        return std::is_same_v<V, std::int64_t>;
    } else if constexpr (std::is_same_v<Kind, kind::Enum>) {
        if constexpr (std::is_enum_v<V>) {
            return std::is_same_v<std::underlying_type_t<V>, std::int32_t>;
        } else {
            return std::is_same_v<V, std::int32_t>;
        }
    } else if constexpr (std::is_same_v<Kind, kind::Float>) {
        return std::is_same_v<V, float>;
    } else {
        return false;
    }
}
}  // namespace detail

// A field of message `Owner` held in `Owner::*member`.
template <class Kind, class Owner, class Member>
struct Field {
    using kind_type = Kind;
    using owner_type = Owner;
    using member_type = Member;
    std::uint32_t number;
    std::string_view name;
    Member Owner::*member;
};

// One case of a oneof: its field number, its name (shown in debug text) and how it is coded.
template <class Kind>
struct Case {
    using kind_type = Kind;
    std::uint32_t number;
    std::string_view name;
};

// A oneof held in `Owner::*member`, a std::variant<std::monostate, ...> whose alternatives after
// std::monostate are the cases in order. Decode errors report the oneof under `name`.
template <class Owner, class Variant, class... Cases>
struct OneOf {
    using owner_type = Owner;
    using member_type = Variant;
    std::string_view name;
    Variant Owner::*member;
    FieldList<Cases...> cases;
};

namespace detail {
// Makes the fields of one scalar kind: `proto::text(1, "id", &Message::id)`.
template <class Kind>
struct ScalarField {
    template <class Owner, class Member>
    constexpr Field<Kind, Owner, Member> operator()(std::uint32_t number, std::string_view name, Member Owner::*member) const {
        using V = element_t<Member>;
        static_assert(scalar_fits<Kind, V>(), "member type does not fit the field kind");
        static_assert(!is_vector<Member>::value || std::is_same_v<Kind, kind::Text> || std::is_same_v<Kind, kind::Bytes>,
                      "only texts, byte strings and messages can repeat");
        return {number, name, member};
    }
};
}  // namespace detail

inline constexpr detail::ScalarField<kind::Text> text{};
inline constexpr detail::ScalarField<kind::Bytes> bytes{};
inline constexpr detail::ScalarField<kind::Bool> boolean{};
inline constexpr detail::ScalarField<kind::UInt32> uint32{};
inline constexpr detail::ScalarField<kind::UInt64> uint64{};
inline constexpr detail::ScalarField<kind::Int32> int32{};
inline constexpr detail::ScalarField<kind::Int64> int64{};
inline constexpr detail::ScalarField<kind::Enum> enumeration{};
inline constexpr detail::ScalarField<kind::Float> float32{};

// A nested message: std::optional<M> (with presence) or std::vector<M> (repeated).
template <class O, class M>
constexpr auto message(std::uint32_t number, std::string_view name, M O::*member) {
    static_assert(detail::is_optional<M>::value || detail::is_vector<M>::value,
                  "a nested message is held in std::optional or std::vector");
    return Field<kind::Message, O, M>{number, name, member};
}
// A repeated nested message (std::vector<M>).
template <class O, class M>
constexpr auto repeated(std::uint32_t number, std::string_view name, M O::*member) {
    static_assert(detail::is_vector<M>::value, "a repeated message is held in std::vector");
    return Field<kind::Message, O, M>{number, name, member};
}
// A map from text to text.
template <class O>
constexpr auto map(std::uint32_t number, std::string_view name, std::map<std::string, std::string> O::*member) {
    return Field<kind::Map, O, std::map<std::string, std::string>>{number, name, member};
}

constexpr Case<kind::Message> case_message(std::uint32_t number, std::string_view name) { return {number, name}; }
constexpr Case<kind::Text> case_text(std::uint32_t number, std::string_view name) { return {number, name}; }
constexpr Case<kind::Bytes> case_bytes(std::uint32_t number, std::string_view name) { return {number, name}; }

template <class O, class V, class... C>
constexpr auto oneof(std::string_view name, V O::*member, C... cases) {
    static_assert(detail::is_variant<V>::value, "a oneof is held in std::variant<std::monostate, ...>");
    static_assert(std::variant_size_v<V> == sizeof...(C) + 1, "one case per variant alternative after std::monostate");
    static_assert(std::is_same_v<std::variant_alternative_t<0, V>, std::monostate>,
                  "the first alternative of a oneof is std::monostate (unset)");
    static_assert([]<std::size_t... I>(std::index_sequence<I...>) {
        return ((!detail::is_box<std::variant_alternative_t<I + 1, V>>::value || std::is_same_v<typename C::kind_type, kind::Message>) &&
                ...);
    }(std::index_sequence_for<C...>{}),
                  "only message cases are boxed");
    return OneOf<O, V, C...>{name, member, field_list(cases...)};
}

}  // namespace vob::proto
