// What every data-science version built on the version 9 node model gives the core: its rooms,
// commits and context are DataScienceDataRoom<N>, DataScienceCommit<N> and
// CommitCompileContext<N>, compiled under its node compiler policy. A version derives from it:
//
//     struct Version : v9::NodeModelVersion<Version, 10, v9::shared::policies::v9> {};
//
// and adds `upgrade` (of the previous version's room) when its predecessor is built.
#pragma once

#include <utility>

#include "vob/base/error.hpp"
#include "vob/data_science/v9/commit/commit.hpp"
#include "vob/data_science/v9/data_room/data_room.hpp"
#include "vob/data_science/v9/shared/node_compiler.hpp"
#include "vob/data_science/version.hpp"

namespace vob::data_science::v9 {

template <class V, unsigned N, const shared::NodeCompilerPolicy& policy>
struct NodeModelVersion {
    static constexpr unsigned number = N;
    using Room = data_room::DataScienceDataRoom<N>;
    using Commit = commit::DataScienceCommit<N>;
    using Context = commit::CommitCompileContext<N>;

    static error::Result<CompiledRoom<V>> compile(Room room) {
        return data_room::compile_room<V>(std::move(room), policy);
    }

    static error::Result<CompiledCommit<V>> compile(Commit commit, Context context) {
        return commit::compile_commit<V>(std::move(commit), std::move(context), policy);
    }
};

}  // namespace vob::data_science::v9
