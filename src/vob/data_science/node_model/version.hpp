// The version every data-science version is a row of: its records, compiled through the version 9
// node model under its node compiler policy.
//
// `Records<N>` are the room, commit and context of version N of this node model (versions 9 to
// 16: DataScienceDataRoom<N>, DataScienceCommit<N>, CommitCompileContext<N>), with their compile
// under a policy given at run time and, from version 10 on, the upgrade of version N - 1's room
// (the same values under version N's names). Older node models bring records of their own with
// the same operations (node_model_v4::Records), whose configurations and commit kinds convert to
// this model's (`as_configuration_v9`, `as_add_computation_v9`). The operations of each version's
// records are compiled once, in a slice (data_science/records.hpp declares them).
//
// `NodeModelVersion<N, policy, Records>` is version N as the core sees it: the records' compile
// under `policy`, and their upgrade where they have one. A version whose upgrade is code of its
// own derives from it and declares `upgrade`.
#pragma once

#include <utility>

#include "vob/base/error.hpp"
#include "vob/data_science/node_model/commit.hpp"
#include "vob/data_science/node_model/data_room.hpp"
#include "vob/data_science/node_model/node_compiler.hpp"
#include "vob/data_science/version.hpp"

namespace vob::data_science::node_model {

template <unsigned N>
struct Records {
    using Room = data_room::DataScienceDataRoom<N>;
    using Commit = commit::DataScienceCommit<N>;
    using Context = commit::CommitCompileContext<N>;

    static error::Result<CompiledRoomOf<Context>> compile(Room room, const NodeCompilerPolicy& policy);
    static error::Result<CompiledCommitOf<Commit, Context>> compile(Commit commit, Context context,
                                                                    const NodeCompilerPolicy& policy);
    // Nothing is added, removed or checked; the commits keep their order.
    static Room upgrade(data_room::DataScienceDataRoom<N - 1> room)
        requires(N > 9);
};

template <unsigned N>
error::Result<CompiledRoomOf<typename Records<N>::Context>> Records<N>::compile(Room room,
                                                                                 const NodeCompilerPolicy& policy) {
    return data_room::compile_room<Records>(std::move(room), policy);
}

template <unsigned N>
error::Result<CompiledCommitOf<typename Records<N>::Commit, typename Records<N>::Context>> Records<N>::compile(
    Commit commit, Context context, const NodeCompilerPolicy& policy) {
    return commit::compile_commit<Records>(std::move(commit), std::move(context), policy);
}

template <unsigned N>
typename Records<N>::Room Records<N>::upgrade(data_room::DataScienceDataRoom<N - 1> room)
    requires(N > 9)
{
    return data_room::convert_room<N>(std::move(room));
}

template <unsigned N, const NodeCompilerPolicy& policy, class R = Records<N>>
struct NodeModelVersion : R {
    static constexpr unsigned number = N;
    using typename R::Commit;
    using typename R::Context;
    using typename R::Room;

    static error::Result<CompiledRoomOf<Context>> compile(Room room) { return R::compile(std::move(room), policy); }
    static error::Result<CompiledCommitOf<Commit, Context>> compile(Commit commit, Context context) {
        return R::compile(std::move(commit), std::move(context), policy);
    }
};

}  // namespace vob::data_science::node_model
