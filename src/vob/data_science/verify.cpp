/*
 * Checks recompiled low-level messages against the stored ones and builds the verification errors.
 * Stored commits are decoded again on each read. A mismatch of messages is always reported before
 * any fault of encoding.
 */
#include "vob/data_science/verify.hpp"

namespace vob::data_science {

// i must be below size(), since the vector is indexed without a check.
proto::Decoded<proto::data_room::ConfigurationCommit> StoredCommits::at(std::size_t i) const {
    // Each stored commit decoded when it was kept.
    auto commit = proto::data_room::decode_configuration_commit(bytes_[i]);
    return commit ? std::move(*commit) : proto::Decoded<proto::data_room::ConfigurationCommit>{};
}

error::VerificationError mismatch(const std::string& stored, const std::string& recompiled) {
    return error::VerificationError::message("Expected: " + stored + " but got: " + recompiled);
}

// Gives std::nullopt when proto::inexact_encoding finds no fault, so callers can test the result
// with if (auto error = ...).
std::optional<error::VerificationError> inexact(std::string_view what, bool exact_encoding, std::size_t trailing_bytes) {
    auto text = proto::inexact_encoding(what, exact_encoding, trailing_bytes);
    if (!text) return std::nullopt;
    return error::VerificationError::message(std::move(*text));
}

std::optional<error::VerificationError> compare_room(const LowLevelDataRoom& stored,
                                                     const proto::data_room::DataRoom& data_room,
                                                     const std::vector<proto::data_room::ConfigurationCommit>& commits) {
    // Compares the commits one decoded commit at a time, keeping the first commit's fault of
    // encoding; a mismatch anywhere is reported before any such fault.
    bool equal = data_room == stored.data_room && commits.size() == stored.commits.size();
    // Keeps only the first commit's fault of encoding; once it is set, later commits are compared
    // but not checked for encoding.
    std::optional<error::VerificationError> inexact_commit;
    for (std::size_t i = 0; equal && i < commits.size(); ++i) {
        // Decodes this commit now; it is released at the end of the iteration.
        const auto commit = stored.commits.at(i);
        equal = commits[i] == commit;
        // With three commits, where commit 1 has trailing bytes and commit 2 differs, the loop
        // stops at commit 2 and the mismatch is returned, not commit 1's fault.
        if (equal && !inexact_commit) inexact_commit = inexact("ConfigurationCommit at index " + std::to_string(i), commit);
    }
    if (!equal) {
        return mismatch(proto::debug_text(stored.data_room, stored.commits), proto::debug_text(data_room, commits));
    }
    // The DataRoom's fault of encoding outranks any commit's.
    if (auto error = inexact("DataRoom", stored.data_room)) return error;
    return inexact_commit;
}

std::optional<error::VerificationError> compare_commit(
    const proto::Decoded<proto::data_room::ConfigurationCommit>& stored,
    const proto::data_room::ConfigurationCommit& configuration_commit) {
    // Messages are compared before their encoding is checked, the same order as compare_room.
    if (configuration_commit != stored) {
        return mismatch(proto::debug_text(stored), proto::debug_text(configuration_commit));
    }
    return inexact("ConfigurationCommit", stored);
}

}  // namespace vob::data_science
