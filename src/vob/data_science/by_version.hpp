// The machinery of the three version-tagged values of the core (a room, a commit, a commit
// compile context): a std::variant with one alternative per version of a VersionList, in list
// order, and the JSON form {"<tag>": <the version's own JSON>}.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <variant>

#include "vob/data_science/version.hpp"
#include "vob/json/json.hpp"

namespace vob::data_science {

namespace detail {

// The only alternative while no version is built. Nothing reads or makes one: every tag is
// refused then, so no value of a version can exist.
struct NoVersionBuilt {
    friend bool operator==(const NoVersionBuilt&, const NoVersionBuilt&) = default;
};

template <template <class> class Member, class List>
struct variant_over;
template <template <class> class Member, class... Vs>
struct variant_over<Member, VersionList<Vs...>> {
    using type = std::variant<Member<Vs>...>;
};
template <template <class> class Member>
struct variant_over<Member, VersionList<>> {
    using type = std::variant<NoVersionBuilt>;
};

}  // namespace detail

// The variant holding `Member<V>` for each version V of `List`, at V's position in the list.
template <template <class> class Member, class List>
using VariantByVersion = typename detail::variant_over<Member, List>::type;

template <class V>
using RoomOf = typename V::Room;
template <class V>
using CommitOf = typename V::Commit;
template <class V>
using ContextOf = typename V::Context;

// A room, commit or context of one version out of `List`: `Member<V>` at the position of V.
template <template <class> class Member, class List>
struct ByVersion : VariantByVersion<Member, List> {
    using Versions = List;
    using Variant = VariantByVersion<Member, List>;
    using Variant::Variant;
};

// The text of the failure where no version is built; unreachable otherwise.
inline constexpr std::string_view no_version_built = "No data-science version is built";

// The version number of the alternative a tagged value holds.
template <class Tagged>
unsigned version_of(const Tagged& value) {
    using List = typename Tagged::Versions;
    return with_version_index<List>(value.index(), []<std::size_t I>() { return VersionAt<I, List>::number; });
}

// Calls `f.template operator()<I>(member)` with the position I of the version held and its
// member, moved out of `value`.
template <class Tagged, class F>
decltype(auto) take_version(Tagged&& value, F&& f) {
    using List = typename std::remove_cvref_t<Tagged>::Versions;
    return with_version_index<List>(value.index(), [&]<std::size_t I>() -> decltype(auto) {
        return f.template operator()<I>(std::get<I>(std::move(value)));
    });
}

// The JSON description of a tagged value: externally tagged by the version tags of its list.
template <class Tagged>
constexpr auto tagged_by_version(std::string_view name) {
    using List = typename Tagged::Versions;
    return [name]<std::size_t... I>(std::index_sequence<I...>) {
        return json::tagged<Tagged>(name, json::newtype<I>(tag_of(VersionAt<I, List>::number))...);
    }(std::make_index_sequence<List::size>{});
}

// Rooms and commits are read and written as {"<tag>": <the version's own JSON>}.
template <class List>
constexpr auto describe(json::For<ByVersion<RoomOf, List>>) {
    return tagged_by_version<ByVersion<RoomOf, List>>("DataScienceDataRoom");
}
template <class List>
constexpr auto describe(json::For<ByVersion<CommitOf, List>>) {
    return tagged_by_version<ByVersion<CommitOf, List>>("DataScienceCommit");
}

}  // namespace vob::data_science
