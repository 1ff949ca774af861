// How a data-science version plugs into the core: the thirteen version tags, the list of versions
// the core accepts, and the Compile interface every version implements.
//
// A version is a struct (conventionally `vN::Version`) that names its records and implements
// the two compile operations; the core does everything else (envelopes, verification against
// stored messages, encoding, chaining upgrades):
//
//     namespace vob::data_science::v16 {
//     struct Version {
//         static constexpr unsigned number = 16;
//         using Room = data_room::DataScienceDataRoomV16;        // JSON-described records
//         using Commit = commit::DataScienceCommitV16;
//         using Context = CommitCompileContextV16;                // copyable: copies are deep
//
//         // The room into its DataRoom and, for an interactive room, one ConfigurationCommit per
//         // commit; the room itself comes back unchanged, with the context after its last commit.
//         static error::Result<CompiledRoom<Version>> compile(Room room);
//         // One commit against the context of the state it builds on.
//         static error::Result<CompiledCommit<Version>> compile(Commit commit, Context context);
//         // Every version but the latest: the same room in the next version.
//         // static v17::Version::Room upgrade(Room room);
//     };
//     }
//
// and adds `v16::Version` to `BuiltVersions` (versions.hpp). Verification is the same for every
// version (recompile, compare, report both debug forms) and lives in the core (verify.hpp).
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/json/json.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::data_science {

inline constexpr unsigned oldest_version = 4;
inline constexpr unsigned latest_version = 16;

// The JSON tag of every data-science version, oldest first: "v" and the version number.
inline constexpr std::array<std::string_view, latest_version - oldest_version + 1> version_tags{
    "v4", "v5", "v6", "v7", "v8", "v9", "v10", "v11", "v12", "v13", "v14", "v15", "v16",
};

// The tag of a version number between 4 and 16.
constexpr std::string_view tag_of(unsigned number) { return version_tags[number - oldest_version]; }

// What a version's room compile gives back.
template <class V>
struct CompiledRoom {
    proto::data_room::DataRoom data_room;
    std::vector<proto::data_room::ConfigurationCommit> commits;  // the room's commits, in order
    typename V::Room room;                                       // the room that was compiled
    typename V::Context context;                                 // for the room's next commit
};

// What a version's commit compile gives back.
template <class V>
struct CompiledCommit {
    typename V::Commit commit;  // the commit that was compiled
    proto::data_room::ConfigurationCommit configuration_commit;
    typename V::Context context;  // for the commit after this one
};

template <class V>
concept Version = requires(typename V::Room room, typename V::Commit commit, typename V::Context context) {
    requires std::same_as<std::remove_cv_t<decltype(V::number)>, unsigned>;
    requires V::number >= oldest_version && V::number <= latest_version;
    requires json::Described<typename V::Room> && json::Described<typename V::Commit>;
    requires std::copyable<typename V::Context>;
    { V::compile(std::move(room)) } -> std::same_as<error::Result<CompiledRoom<V>>>;
    { V::compile(std::move(commit), std::move(context)) } -> std::same_as<error::Result<CompiledCommit<V>>>;
};

// The versions an envelope accepts, oldest first.
template <Version... Vs>
struct VersionList {
    static constexpr std::size_t size = sizeof...(Vs);
    static constexpr std::array<unsigned, size> numbers{Vs::number...};

    static_assert([] {
        for (std::size_t i = 1; i < size; ++i) {
            if (numbers[i - 1] >= numbers[i]) return false;
        }
        return true;
    }(), "versions are listed once each, oldest first");
};

template <std::size_t I, class List>
struct version_at;
template <std::size_t I, class... Vs>
struct version_at<I, VersionList<Vs...>> {
    using type = std::tuple_element_t<I, std::tuple<Vs...>>;
};
// The I-th version of a list.
template <std::size_t I, class List>
using VersionAt = typename version_at<I, List>::type;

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

}  // namespace vob::data_science
