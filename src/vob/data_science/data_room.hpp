// The data-science room of any version: the envelope {"v<N>": <room of version N>} with its
// compile, verify and upgrade, each dispatched by the version tag alone. The envelope adds no
// words of its own to the errors of a version.
//
// The operations are templates over the version list so that they can be exercised with any set
// of versions; `DataScienceDataRoom` is the envelope over the versions this build accepts.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/data_science/by_version.hpp"
#include "vob/data_science/commit_compile_context.hpp"
#include "vob/data_science/verify.hpp"
#include "vob/data_science/versions.hpp"
#include "vob/json/json.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::data_science::data_room {

template <class List>
using BasicDataScienceDataRoom = ByVersion<RoomOf, List>;

// A compiled room: the DataRoom and its ConfigurationCommits, each length-delimited, the room
// written as compact JSON before it was compiled, and the context for the room's next commit.
template <class List>
struct BasicDataRoomCompileOutput {
    std::string data_room;
    std::vector<std::string> commits;
    std::string high_level;
    BasicCommitCompileContext<List> commit_context;
};

template <class List>
error::Result<BasicDataRoomCompileOutput<List>> compile(BasicDataScienceDataRoom<List> room) {
    using Output = BasicDataRoomCompileOutput<List>;
    if constexpr (List::size == 0) {
        return error::fail(version_frame::not_built<Family>());
    } else {
        std::string high_level = json::to_text(room);
        return take_version(std::move(room), [&]<std::size_t I>(auto&& version_room) -> error::Result<Output> {
            using V = VersionAt<I, List>;
            auto compiled = V::compile(std::move(version_room));
            if (!compiled) return std::unexpected(std::move(compiled.error()));
            const auto& entries = compiled->context.history.entries;
            std::vector<std::string> commits;
            if (compiled->encoded_commits.size() == entries.size()) {
                commits = std::move(compiled->encoded_commits);
            } else {
                commits.reserve(entries.size());
                for (const auto& entry : entries) {
                    commits.push_back(proto::data_room::encode_configuration_commit(entry.configuration_commit));
                }
            }
            return Output{proto::data_room::encode_data_room(compiled->data_room), std::move(commits),
                          std::move(high_level),
                          BasicCommitCompileContext<List>(std::in_place_index<I>, std::move(compiled->context))};
        });
    }
}

// Decodes the stored DataRoom and commits, reads the stored JSON and lets the version it names
// compile it again and compare. Returns the room read from `high_level`.
template <class List>
error::VerifyResult<BasicDataScienceDataRoom<List>> verify(std::string low_level_data_room,
                                                           std::vector<std::string> low_level_commits,
                                                           std::string high_level) {
    using Room = BasicDataScienceDataRoom<List>;
    using error::VerificationError;
    auto data_room = proto::data_room::decode_data_room(low_level_data_room);
    if (!data_room) {
        return std::unexpected(VerificationError::message("failed to decode DataRoom: " + data_room.error().structured()));
    }
    // Each commit must decode; the decoded commit is dropped and decoded again when compared.
    for (const auto& bytes : low_level_commits) {
        auto commit = proto::data_room::decode_configuration_commit(bytes);
        if (!commit) {
            return std::unexpected(
                VerificationError::message("failed to decode ConfigurationCommit: " + commit.error().structured()));
        }
    }
    LowLevelDataRoom stored{std::move(*data_room), StoredCommits(std::move(low_level_commits))};
    auto room = json::from_text<Room>(high_level);
    if (!room) return std::unexpected(VerificationError::message("Failed to decode input: " + room.error().debug()));
    if constexpr (List::size == 0) {
        return std::unexpected(VerificationError::message(version_frame::not_built<Family>()));
    } else {
        return take_version(std::move(*room), [&]<std::size_t I>(auto&& version_room) -> error::VerifyResult<Room> {
            auto verified = verify_room<VersionAt<I, List>>(std::move(stored), std::move(version_room));
            if (!verified) return std::unexpected(std::move(verified.error()));
            return Room(std::in_place_index<I>, std::move(*verified));
        });
    }
}

// The room in the latest version, converted one version at a time. Every version of BuiltVersions
// is built, so only a list with a gap (a test's) can refuse, where its chain breaks.
template <class List>
error::Result<BasicDataScienceDataRoom<List>> upgrade_to_latest(BasicDataScienceDataRoom<List> room) {
    return version_frame::upgrade_to_latest(std::move(room));
}

using DataScienceDataRoom = BasicDataScienceDataRoom<BuiltVersions>;

}  // namespace vob::data_science::data_room

// Copied, moved and destroyed in envelopes.cpp.
extern template struct vob::version_frame::Tagged<vob::data_science::RoomOf, vob::data_science::BuiltVersions>;
