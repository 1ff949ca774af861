// Verification of one version's room or commit against stored low-level messages. It is the same
// for every version: compile the high-level record again, compare the result with the stored
// messages field by field, and report both debug forms when they differ. Equal messages are not
// enough: the stored bytes must also be exactly their encoding, without unknown fields (which
// decoding drops but the platform may read) or bytes after the message.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/data_science/version.hpp"
#include "vob/proto/debug.hpp"
#include "vob/proto/decoded.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::data_science {

// The stored ConfigurationCommits of a room in history order, as their bytes, each of which
// decodes (checked before they are kept here). A commit is decoded again each time it is read, and
// dropped after, so that a long history of small commits never has all its decoded commits (many
// times their bytes) in memory at once. Its debug text lists the decoded commits.
class StoredCommits {
public:
    using made_list = void;

    explicit StoredCommits(std::vector<std::string> bytes) : bytes_(std::move(bytes)) {}

    std::size_t size() const { return bytes_.size(); }
    proto::Decoded<proto::data_room::ConfigurationCommit> at(std::size_t i) const;
    template <class F>
    void with(std::size_t i, F&& f) const {
        f(at(i));
    }

private:
    std::vector<std::string> bytes_;
};

// A room as the platform stores it: its DataRoom, as decoded from the stored bytes, and its
// ConfigurationCommits in history order.
struct LowLevelDataRoom {
    proto::Decoded<proto::data_room::DataRoom> data_room;
    StoredCommits commits;
};

// "Expected: <stored> but got: <recompiled>", each in its single-line debug form.
error::VerificationError mismatch(const std::string& stored, const std::string& recompiled);

// The error for stored bytes that decode to the recompiled message but are not exactly its
// encoding, with the text of proto::inexact_encoding. std::nullopt when they are exactly its
// encoding.
std::optional<error::VerificationError> inexact(std::string_view what, bool exact_encoding, std::size_t trailing_bytes);

template <class T>
std::optional<error::VerificationError> inexact(std::string_view what, const proto::Decoded<T>& stored) {
    return inexact(what, stored.exact_encoding, stored.trailing_bytes);
}

// Why the compiled DataRoom and commits are not exactly `stored`: a mismatch of any message (both
// sides in their debug forms), else the stored DataRoom's fault of encoding, else the first stored
// commit's. std::nullopt when they are exactly it.
std::optional<error::VerificationError> compare_room(const LowLevelDataRoom& stored,
                                                     const proto::data_room::DataRoom& data_room,
                                                     const std::vector<proto::data_room::ConfigurationCommit>& commits);

// The same for one ConfigurationCommit.
std::optional<error::VerificationError> compare_commit(
    const proto::Decoded<proto::data_room::ConfigurationCommit>& stored,
    const proto::data_room::ConfigurationCommit& configuration_commit);

// The room if compiling it gives exactly `stored`. The compile is given a copy, since it may
// take over the parts of the room it is given.
template <Version V>
error::VerifyResult<typename V::Room> verify_room(LowLevelDataRoom stored, typename V::Room room) {
    auto compiled = V::compile(typename V::Room(room));
    if (!compiled) return std::unexpected(error::VerificationError::encoding(std::move(compiled.error())));
    if (auto error = compare_room(stored, compiled->data_room, compiled->commits())) {
        return std::unexpected(std::move(*error));
    }
    return room;
}

// The commit if compiling it against `context` gives exactly `stored`. The context must be the
// one the commit was compiled against; the context the compile produces is dropped.
template <Version V>
error::VerifyResult<typename V::Commit> verify_commit(proto::Decoded<proto::data_room::ConfigurationCommit> stored,
                                                      typename V::Commit commit, typename V::Context context) {
    auto compiled = V::compile(std::move(commit), std::move(context));
    if (!compiled) return std::unexpected(error::VerificationError::encoding(std::move(compiled.error())));
    if (auto error = compare_commit(stored, compiled->configuration_commit)) return std::unexpected(std::move(*error));
    return std::move(compiled->commit);
}

}  // namespace vob::data_science
