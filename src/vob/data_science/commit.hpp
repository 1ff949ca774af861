// The data-science commit of any version: the envelope {"v<N>": <commit of version N>} with its
// compile and verify against a commit compile context of the same version. The envelope adds no
// words of its own to the errors of a version.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "vob/base/error.hpp"
#include "vob/data_science/by_version.hpp"
#include "vob/data_science/commit_compile_context.hpp"
#include "vob/data_science/verify.hpp"
#include "vob/data_science/versions.hpp"
#include "vob/json/json.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::data_science::commit {

template <class List>
using BasicDataScienceCommit = ByVersion<CommitOf, List>;

// A compiled commit: the ConfigurationCommit length-delimited, the commit written as compact
// JSON before it was compiled, and the context for the commit after it.
template <class List>
struct BasicCommitCompileOutput {
    std::string commit;
    std::string high_level;
    BasicCommitCompileContext<List> commit_context;
};

// Compiles the commit against the context of the state it builds on; both must be of one version.
template <class List>
error::Result<BasicCommitCompileOutput<List>> compile(BasicDataScienceCommit<List> commit,
                                                      BasicCommitCompileContext<List> context) {
    using Output = BasicCommitCompileOutput<List>;
    if constexpr (List::size == 0) {
        return error::fail(version_frame::not_built<Family>());
    } else {
        std::string high_level = json::to_text(commit);
        if (commit.index() != context.index()) return error::fail("Incompatible compile context");
        return take_version(std::move(commit), [&]<std::size_t I>(auto&& version_commit) -> error::Result<Output> {
            using V = VersionAt<I, List>;
            auto compiled = V::compile(std::move(version_commit), std::get<I>(std::move(context)));
            if (!compiled) return std::unexpected(std::move(compiled.error()));
            std::string encoded = compiled->encoded_commit.empty()
                                      ? proto::data_room::encode_configuration_commit(compiled->configuration_commit)
                                      : std::move(compiled->encoded_commit);
            return Output{std::move(encoded), std::move(high_level),
                          BasicCommitCompileContext<List>(std::in_place_index<I>, std::move(compiled->context))};
        });
    }
}

// Decodes the stored ConfigurationCommit, reads the stored JSON and lets the context's version
// compile it again against `context` (the context the commit was compiled against) and compare.
// Returns the commit read from `high_level`.
template <class List>
error::VerifyResult<BasicDataScienceCommit<List>> verify(std::string low_level, std::string high_level,
                                                         BasicCommitCompileContext<List> context) {
    using Commit = BasicDataScienceCommit<List>;
    using error::VerificationError;
    auto stored = proto::data_room::decode_configuration_commit(low_level);
    if (!stored) {
        return std::unexpected(
            VerificationError::message("failed to decode ConfigurationCommit: " + stored.error().structured()));
    }
    auto commit = json::from_text<Commit>(high_level);
    if (!commit) {
        return std::unexpected(VerificationError::message("Failed to decode input header: " + commit.error().debug()));
    }
    if constexpr (List::size == 0) {
        return std::unexpected(VerificationError::message(version_frame::not_built<Family>()));
    } else {
        if (commit->index() != context.index()) {
            return std::unexpected(VerificationError::message("Incompatible commit version"));
        }
        return take_version(std::move(*commit), [&]<std::size_t I>(auto&& version_commit) -> error::VerifyResult<Commit> {
            auto verified = verify_commit<VersionAt<I, List>>(std::move(*stored), std::move(version_commit),
                                                              std::get<I>(std::move(context)));
            if (!verified) return std::unexpected(std::move(verified.error()));
            return Commit(std::in_place_index<I>, std::move(*verified));
        });
    }
}

using DataScienceCommit = BasicDataScienceCommit<BuiltVersions>;

}  // namespace vob::data_science::commit

// Copied, moved and destroyed in envelopes.cpp.
extern template struct vob::version_frame::Tagged<vob::data_science::CommitOf, vob::data_science::BuiltVersions>;
