// Verification of one version's room or commit against stored low-level messages. It is the same
// for every version: compile the high-level record again, compare the result with the stored
// messages field by field, and report both debug forms when they differ.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/data_science/version.hpp"
#include "vob/proto/debug.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::data_science {

// A room as the platform stores it: its DataRoom and its ConfigurationCommits in history order.
struct LowLevelDataRoom {
    proto::data_room::DataRoom data_room;
    std::vector<proto::data_room::ConfigurationCommit> commits;
    friend bool operator==(const LowLevelDataRoom&, const LowLevelDataRoom&) = default;
};

// "Expected: <stored> but got: <recompiled>", each in its single-line debug form.
error::VerificationError mismatch(const std::string& stored, const std::string& recompiled);

// The room if compiling it gives exactly `stored`.
template <Version V>
error::VerifyResult<typename V::Room> verify_room(LowLevelDataRoom stored, typename V::Room room) {
    auto compiled = V::compile(std::move(room));
    if (!compiled) return std::unexpected(error::VerificationError::encoding(std::move(compiled.error())));
    if (compiled->data_room != stored.data_room || compiled->commits != stored.commits) {
        return std::unexpected(mismatch(proto::debug_text(stored.data_room, stored.commits),
                                        proto::debug_text(compiled->data_room, compiled->commits)));
    }
    return std::move(compiled->room);
}

// The commit if compiling it against `context` gives exactly `stored`. The context must be the
// one the commit was compiled against; the context the compile produces is dropped.
template <Version V>
error::VerifyResult<typename V::Commit> verify_commit(proto::data_room::ConfigurationCommit stored,
                                                      typename V::Commit commit, typename V::Context context) {
    auto compiled = V::compile(std::move(commit), std::move(context));
    if (!compiled) return std::unexpected(error::VerificationError::encoding(std::move(compiled.error())));
    if (compiled->configuration_commit != stored) {
        return std::unexpected(
            mismatch(proto::debug_text(stored), proto::debug_text(compiled->configuration_commit)));
    }
    return std::move(compiled->commit);
}

}  // namespace vob::data_science
