// How a data-science version plugs into the core: the family's traits for the shared version
// frame (vob/version_frame/frame.hpp: the version tags, envelopes, dispatch, upgrade chain) and
// the Compile interface every version implements.
//
// A version is a struct (`vN::Version`) that names its records and implements the two compile
// operations; the core does everything else (envelopes, verification against stored messages,
// encoding, chaining upgrades):
//
//     struct Version {
//         static constexpr unsigned number = 16;
//         using Room = ...;     // JSON-described records
//         using Commit = ...;
//         using Context = ...;  // copyable: copies are deep
//
//         // The room into its DataRoom and, for an interactive room, one ConfigurationCommit per
//         // commit, kept in the `history` (a shared::CommitHistory) of the context after its last
//         // commit. The compile owns the room it is given and may move its parts into the context
//         // instead of copying them.
//         static error::Result<CompiledRoom<Version>> compile(Room room);
//         // One commit against the context of the state it builds on.
//         static error::Result<CompiledCommit<Version>> compile(Commit commit, Context context);
//         // Every version but the oldest: the previous version's room in this version.
//         static Room upgrade(v15::Version::Room room);
//     };
//
// Every built version is node_model::NodeModelVersion<N, policy> (vN/version.hpp, a policy row;
// versions 6 and 9 derive from it to add their upgrade; the records by number are in records.hpp),
// listed in `BuiltVersions` (versions.hpp). Verification is the same for every version
// (recompile, compare, report both debug forms) and lives in the core (verify.hpp).
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/data_science/version_numbers.hpp"
#include "vob/json/json.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/version_frame/frame.hpp"

namespace vob::data_science {

// The data-science family in the version frame.
struct Family {
    static constexpr std::string_view name = "data-science";
    static constexpr std::string_view upgraded = "Data-science rooms";
    static constexpr unsigned oldest = oldest_version;
    static constexpr unsigned latest = latest_version;
};

// The JSON tag of every data-science version, oldest first: "v" and the version number.
inline constexpr const auto& version_tags = version_frame::tags<Family>;

// The tag of a version number between the oldest and the latest.
constexpr std::string_view tag_of(unsigned number) { return version_frame::tag_of<Family>(number); }

// What a version's room compile gives back, for a version whose commit compile context is
// `Context`. The room's ConfigurationCommits are those of the context's history (one entry per
// commit of the room, in order), held there once.
template <class Context>
struct CompiledRoomOf {
    proto::data_room::DataRoom data_room;
    Context context;  // for the room's next commit
    // The commits length-delimited, one for one, when the version encoded them as it compiled
    // them (it hashes them for the history pins); left empty, the core encodes the commits.
    std::vector<std::string> encoded_commits{};

    // Copies of the room's ConfigurationCommits, in order.
    std::vector<proto::data_room::ConfigurationCommit> commits() const {
        std::vector<proto::data_room::ConfigurationCommit> out;
        out.reserve(context.history.entries.size());
        for (const auto& entry : context.history.entries) out.push_back(entry.configuration_commit);
        return out;
    }
};

// What a version's commit compile gives back, for a version with the commit record `Commit` and
// the commit compile context `Context`.
template <class Commit, class Context>
struct CompiledCommitOf {
    Commit commit;  // the commit that was compiled
    proto::data_room::ConfigurationCommit configuration_commit;
    Context context;  // for the commit after this one
    // `configuration_commit` length-delimited, when the version encoded it; left empty, the core
    // encodes it.
    std::string encoded_commit{};
};

// The compiled room and commit of version V. They depend on the version's records alone, so
// versions that share their records (a version and one derived from it to add an upgrade) give
// back the same types.
template <class V>
using CompiledRoom = CompiledRoomOf<typename V::Context>;
template <class V>
using CompiledCommit = CompiledCommitOf<typename V::Commit, typename V::Context>;

template <class V>
concept Version = requires(typename V::Room room, typename V::Commit commit, typename V::Context context) {
    requires version_frame::VersionOf<V, Family>;
    requires json::Described<typename V::Room> && json::Described<typename V::Commit>;
    requires std::copyable<typename V::Context>;
    requires std::same_as<std::remove_cvref_t<decltype(context.history.entries.front().configuration_commit)>,
                          proto::data_room::ConfigurationCommit>;
    { V::compile(std::move(room)) } -> std::same_as<error::Result<CompiledRoom<V>>>;
    { V::compile(std::move(commit), std::move(context)) } -> std::same_as<error::Result<CompiledCommit<V>>>;
};

// The versions an envelope accepts, oldest first.
template <Version... Vs>
using VersionList = version_frame::VersionList<Family, Vs...>;

using version_frame::VersionAt;
using version_frame::with_version_index;

}  // namespace vob::data_science
