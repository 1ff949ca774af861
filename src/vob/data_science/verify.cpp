#include "vob/data_science/verify.hpp"

namespace vob::data_science {

proto::Decoded<proto::data_room::ConfigurationCommit> StoredCommits::at(std::size_t i) const {
    // Each stored commit decoded when it was kept.
    auto commit = proto::data_room::decode_configuration_commit(bytes_[i]);
    return commit ? std::move(*commit) : proto::Decoded<proto::data_room::ConfigurationCommit>{};
}

error::VerificationError mismatch(const std::string& stored, const std::string& recompiled) {
    return error::VerificationError::message("Expected: " + stored + " but got: " + recompiled);
}

std::optional<error::VerificationError> inexact(std::string_view what, bool exact_encoding, std::size_t trailing_bytes) {
    std::string text = "Stored ";
    text += what;
    text += " differs from the recompiled one: ";
    if (!exact_encoding) {
        text += "it holds unknown fields or encodes its fields another way";
    } else if (trailing_bytes > 0) {
        text += std::to_string(trailing_bytes) + (trailing_bytes == 1 ? " byte follows it" : " bytes follow it");
    } else {
        return std::nullopt;
    }
    return error::VerificationError::message(std::move(text));
}

}  // namespace vob::data_science
