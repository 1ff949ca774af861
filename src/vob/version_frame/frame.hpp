// The version frame every room family is built on: a family is a list of versions behind a
// version-tagged envelope {"<tag>": <the version's own JSON>}. Reading dispatches on the tag and
// refuses tags of versions that are not built, every operation dispatches to the version held,
// and an upgrade steps from one version to the next up to the latest. A family supplies traits
// (1.), one list of its versions (3.) and, per version, one struct (2.).
//
// Where a family's traits, versions, shared code and generated lists live, and how a version is
// added, is in docs/architecture.md ("The version frame", "How a version is added"). Beside the
// code stay the rules the frame itself keeps:
//   - tags are derived, "v" and the version number (`tags<F>`, `tag_of<F>(n)`), and so are the
//     names of numbered records (`numbered<"CreateMediaInsightsV", 3>` is "CreateMediaInsightsV3",
//     the name a reading error gives);
//   - a list holds each version once, oldest first; gaps are allowed;
//   - the reader of a tagged value refuses a tag not in the list with its unknown-variant error
//     naming the listed tags, the "not built" refusal of reading; while a list is empty an
//     operation answers `not_built<Family>()`;
//   - the upgrade from N to N+1 belongs to version N+1 (`static Member<V> upgrade(Member<Previous>)`),
//     and `upgrade_to_latest` refuses, with the family's `upgraded` text, where the next version is
//     not built;
//   - a member that only some versions have is listed from its first version on with
//     `from_version<V, N>(member)` (below).
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "vob/base/error.hpp"
#include "vob/json/json.hpp"

namespace vob::version_frame {

// 1. The traits of a family.
template <class F>
concept Family = requires {
    { F::name } -> std::convertible_to<std::string_view>;
    { F::upgraded } -> std::convertible_to<std::string_view>;
    requires std::same_as<std::remove_cv_t<decltype(F::oldest)>, unsigned>;
    requires std::same_as<std::remove_cv_t<decltype(F::latest)>, unsigned>;
    requires F::oldest <= F::latest;
};

// A string literal as a template argument (the prefix of numbered names).
template <std::size_t K>
struct Literal {
    char text[K]{};
    constexpr Literal(const char (&s)[K]) {
        for (std::size_t i = 0; i < K; ++i) text[i] = s[i];
    }
    constexpr std::string_view view() const { return {text, K - 1}; }
};

namespace detail {

constexpr std::size_t decimal_digits(unsigned n) {
    std::size_t digits = 1;
    for (; n >= 10; n /= 10) ++digits;
    return digits;
}

template <Literal prefix, unsigned N>
struct NumberedName {
    static constexpr std::size_t size = prefix.view().size() + decimal_digits(N);
    static constexpr std::array<char, size> chars = [] {
        std::array<char, size> out{};
        for (std::size_t i = 0; i < prefix.view().size(); ++i) out[i] = prefix.view()[i];
        unsigned n = N;
        for (std::size_t i = size; i-- > prefix.view().size(); n /= 10) out[i] = static_cast<char>('0' + n % 10);
        return out;
    }();
};

}  // namespace detail

// "<prefix><N>": a version's tag ("v7") or the name of version N of a record ("AbMediaComputeV7").
template <Literal prefix, unsigned N>
inline constexpr std::string_view numbered{detail::NumberedName<prefix, N>::chars.data(),
                                           detail::NumberedName<prefix, N>::size};

// The names "<prefix><N>" of the numbers `first` to `last`, in order.
template <Literal prefix, unsigned first, unsigned last>
inline constexpr auto numbered_names = []<unsigned... I>(std::integer_sequence<unsigned, I...>) {
    return std::array<std::string_view, sizeof...(I)>{numbered<prefix, first + I>...};
}(std::make_integer_sequence<unsigned, last - first + 1>{});

// The envelope tag of every version of family F, oldest first: "v" and the version number.
template <Family F>
inline constexpr const auto& tags = numbered_names<"v", F::oldest, F::latest>;

// The tag of a version number between the family's oldest and latest.
template <Family F>
constexpr std::string_view tag_of(unsigned number) {
    return tags<F>[number - F::oldest];
}

// The text of every operation while no version of the family is built.
template <Family F>
std::string not_built() {
    return "No " + std::string(F::name) + " version is built";
}

// The refusal of an upgrade from version `number` whose successor is not built.
template <Family F>
std::string upgrade_not_built(unsigned number) {
    return std::string(F::upgraded) + " of version " + std::string(tag_of<F>(number)) +
           " cannot be upgraded yet: version " + std::string(tag_of<F>(number + 1)) + " is not built";
}

// 2. What the frame needs of a version of family F.
template <class V, class F>
concept VersionOf = requires {
    requires std::same_as<std::remove_cv_t<decltype(V::number)>, unsigned>;
    requires V::number >= F::oldest && V::number <= F::latest;
};

// 3. The versions of family F a build accepts, oldest first.
template <Family F, VersionOf<F>... Vs>
struct VersionList {
    using FamilyTraits = F;
    static constexpr std::size_t size = sizeof...(Vs);
    static constexpr std::array<unsigned, size> numbers{Vs::number...};

    static_assert([] {
        for (std::size_t i = 1; i < size; ++i) {
            if (numbers[i - 1] >= numbers[i]) return false;
        }
        return true;
    }(), "versions are listed once each, oldest first");
};

// Versions as a pack, oldest first: those of a family's version directories, as the build names
// them (`VersionsFound`, 3.).
template <class... Vs>
struct Versions {
    // `List<Before..., Vs...>`: a list template over these versions, after its other arguments.
    template <template <class...> class List, class... Before>
    using In = List<Before..., Vs...>;
    // These versions, then `More`.
    template <class... More>
    using Then = Versions<Vs..., More...>;
};

template <std::size_t I, class List>
struct version_at;
template <std::size_t I, class F, class... Vs>
struct version_at<I, VersionList<F, Vs...>> {
    using type = std::tuple_element_t<I, std::tuple<Vs...>>;
};
// The I-th version of a list.
template <std::size_t I, class List>
using VersionAt = typename version_at<I, List>::type;

// The position of version `number` in the list, or the list's size.
template <class List>
constexpr std::size_t position_of(unsigned number) {
    for (std::size_t i = 0; i < List::size; ++i) {
        if (List::numbers[i] == number) return i;
    }
    return List::size;
}

// Calls `f.template operator()<I>()` for the position I that equals `index`, which must be below
// the list's size; every I must give the same type.
template <class List, std::size_t I = 0, class F>
decltype(auto) with_version_index(std::size_t index, F&& f) {
    static_assert(I < List::size);
    if constexpr (I + 1 == List::size) {
        return f.template operator()<I>();
    } else {
        if (index == I) return f.template operator()<I>();
        return with_version_index<List, I + 1>(index, std::forward<F>(f));
    }
}

// 4. Version-tagged values.
namespace detail {

// The only alternative while no version is built. Nothing reads or makes one: every tag is
// refused then, so no value of a version can exist.
struct NoVersionBuilt {
    friend bool operator==(const NoVersionBuilt&, const NoVersionBuilt&) = default;
};

template <template <class> class Member, class List>
struct variant_over;
template <template <class> class Member, class F, class... Vs>
struct variant_over<Member, VersionList<F, Vs...>> {
    using type = std::variant<Member<Vs>...>;
};
template <template <class> class Member, class F>
struct variant_over<Member, VersionList<F>> {
    using type = std::variant<NoVersionBuilt>;
};

}  // namespace detail

// The variant holding `Member<V>` for each version V of `List`, at V's position in the list.
template <template <class> class Member, class List>
using VariantByVersion = typename detail::variant_over<Member, List>::type;

// A value of one version out of `List`: `Member<V>` at the position of V.
//
// Its copy construction, moving and destroying are declared here and defined below, so that a
// family whose values are large can compile them in one source file: it declares the instance
// `extern template struct version_frame::Tagged<...>;` beside the name it gives it and instantiates
// it in one source file (`template struct ...;`). Every other instance is compiled where it is used,
// as are the default constructor, copy assignment and equality of every instance.
template <template <class> class Member, class List>
struct Tagged : VariantByVersion<Member, List> {
    using Versions = List;
    using Variant = VariantByVersion<Member, List>;
    using Variant::Variant;

    Tagged() = default;
    Tagged(const Tagged&);
    Tagged(Tagged&&) noexcept(std::is_nothrow_move_constructible_v<Variant>);
    Tagged& operator=(const Tagged&) = default;
    Tagged& operator=(Tagged&&) noexcept(std::is_nothrow_move_assignable_v<Variant>);
    ~Tagged();
};

template <template <class> class Member, class List>
Tagged<Member, List>::Tagged(const Tagged&) = default;
template <template <class> class Member, class List>
Tagged<Member, List>::Tagged(Tagged&&) noexcept(std::is_nothrow_move_constructible_v<Variant>) = default;
template <template <class> class Member, class List>
Tagged<Member, List>& Tagged<Member, List>::operator=(Tagged&&) noexcept(
    std::is_nothrow_move_assignable_v<Variant>) = default;
template <template <class> class Member, class List>
Tagged<Member, List>::~Tagged() = default;

// The JSON description of a tagged value: externally tagged by the tags of its list's versions.
template <class T>
constexpr auto tagged_json(std::string_view name) {
    using List = typename T::Versions;
    using F = typename List::FamilyTraits;
    return [name]<std::size_t... I>(std::index_sequence<I...>) {
        return json::tagged<T>(name, json::newtype<I>(tag_of<F>(VersionAt<I, List>::number))...);
    }(std::make_index_sequence<List::size>{});
}

// A member that the description of version V of a record lists from version `From` on: `field`
// alone from that version, nothing before, as a tuple to join with the record's other members
// (std::tuple_cat).
template <unsigned V, unsigned From, class Field>
constexpr auto from_version(Field field) {
    if constexpr (V >= From) return std::tuple{field};
    else return std::tuple{};
}

// The member types a version names, for the tagged values of most families: its stored compute
// definition, its creation request and its room.
template <class V>
using ComputeOf = typename V::Compute;
template <class V>
using CreateOf = typename V::Create;
template <class V>
using RoomOf = typename V::Room;

// The record names of a family's tagged values, in its traits as `tagged_names`; a family names
// those it has.
struct TaggedNames {
    std::string_view compute{};
    std::string_view create{};
    std::string_view room{};
};

// The JSON of those tagged values (found by argument-dependent lookup on Tagged), named by the
// family of the list.
template <class List>
constexpr auto describe(json::For<Tagged<ComputeOf, List>>) {
    return tagged_json<Tagged<ComputeOf, List>>(List::FamilyTraits::tagged_names.compute);
}
template <class List>
constexpr auto describe(json::For<Tagged<CreateOf, List>>) {
    return tagged_json<Tagged<CreateOf, List>>(List::FamilyTraits::tagged_names.create);
}
template <class List>
constexpr auto describe(json::For<Tagged<RoomOf, List>>) {
    return tagged_json<Tagged<RoomOf, List>>(List::FamilyTraits::tagged_names.room);
}

// 5. Dispatch.

// The version number of the alternative a tagged value holds.
template <class T>
unsigned version_of(const T& value) {
    using List = typename T::Versions;
    return with_version_index<List>(value.index(), []<std::size_t I>() { return VersionAt<I, List>::number; });
}

// Calls `f.template operator()<I>(member)` with the position I of the version held and its
// member, moved out of `value`.
template <class T, class F>
decltype(auto) take_version(T&& value, F&& f) {
    using List = typename std::remove_cvref_t<T>::Versions;
    return with_version_index<List>(value.index(), [&]<std::size_t I>() -> decltype(auto) {
        return f.template operator()<I>(std::get<I>(std::move(value)));
    });
}

// 6. Upgrade.
namespace detail {

// From the member of the version at position I, one step at a time up to the family's latest.
template <template <class> class Member, class List, std::size_t I>
error::Result<Tagged<Member, List>> upgrade_from(Member<VersionAt<I, List>> value) {
    using F = typename List::FamilyTraits;
    using V = VersionAt<I, List>;
    constexpr std::size_t next = position_of<List>(V::number + 1);
    if constexpr (V::number == F::latest) {
        return Tagged<Member, List>(std::in_place_index<I>, std::move(value));
    } else if constexpr (next == List::size) {
        // The next version is not built yet, so the chain to the latest version is broken here.
        return error::fail(upgrade_not_built<F>(V::number));
    } else {
        using Next = VersionAt<next, List>;
        static_assert(requires { { Next::upgrade(std::move(value)) } -> std::same_as<Member<Next>>; },
                      "a version whose predecessor is built upgrades the predecessor's values to its own");
        return upgrade_from<Member, List, next>(Next::upgrade(std::move(value)));
    }
}

}  // namespace detail

// The value in the family's latest version, converted one version at a time. Fails only while a
// version between the value's and the latest is not built yet.
template <template <class> class Member, class List>
error::Result<Tagged<Member, List>> upgrade_to_latest(Tagged<Member, List> value) {
    if constexpr (List::size == 0) {
        return error::fail(not_built<typename List::FamilyTraits>());
    } else {
        return take_version(std::move(value), [&]<std::size_t I>(auto&& member) {
            return detail::upgrade_from<Member, List, I>(std::move(member));
        });
    }
}

}  // namespace vob::version_frame
