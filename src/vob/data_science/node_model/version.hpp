// What every data-science version built on the version 9 node model gives the core: its rooms,
// commits and context are DataScienceDataRoom<N>, DataScienceCommit<N> and
// CommitCompileContext<N>, compiled under its node compiler policy. A version derives from it:
//
//     struct Version : node_model::NodeModelVersion<Version, 10, node_model::policies::v9> {};
//
// declares its instantiation extern in its version.hpp and compiles it in its version.cpp (see
// DATA_SCIENCE_NODE_MODEL_VERSION below), and adds `upgrade` (of the previous version's room)
// when its predecessor is built. A version whose upgrade only renames derives from
// NodeModelVersionAfter instead and declares its record names with
// DATA_SCIENCE_NODE_MODEL_RECORD_NAMES:
//
//     struct Version : node_model::NodeModelVersionAfter<Version, 12, policies::v12, v11::Version> {};
#pragma once

#include <utility>

#include "vob/base/error.hpp"
#include "vob/data_science/node_model/commit.hpp"
#include "vob/data_science/node_model/data_room.hpp"
#include "vob/data_science/node_model/node_compiler.hpp"
#include "vob/data_science/version.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_science::node_model {

// The records of version N of the version 9 node model.
template <unsigned N>
struct NodeModelRecords {
    using Room = data_room::DataScienceDataRoom<N>;
    using Commit = commit::DataScienceCommit<N>;
    using Context = commit::CommitCompileContext<N>;
};

// `Records` names the version's room, commit and context; older node models bring records of
// their own, whose configurations and commit kinds convert to this model's (`as_configuration_v9`,
// `as_add_computation_v9`).
template <class V, unsigned N, const node_model::NodeCompilerPolicy& policy, class Records = NodeModelRecords<N>>
struct NodeModelVersion {
    static constexpr unsigned number = N;
    using Room = typename Records::Room;
    using Commit = typename Records::Commit;
    using Context = typename Records::Context;

    static error::Result<CompiledRoom<V>> compile(Room room);
    static error::Result<CompiledCommit<V>> compile(Commit commit, Context context);
};

template <class V, unsigned N, const node_model::NodeCompilerPolicy& policy, class Records>
error::Result<CompiledRoom<V>> NodeModelVersion<V, N, policy, Records>::compile(Room room) {
    return data_room::compile_room<V>(std::move(room), policy);
}

template <class V, unsigned N, const node_model::NodeCompilerPolicy& policy, class Records>
error::Result<CompiledCommit<V>> NodeModelVersion<V, N, policy, Records>::compile(Commit commit, Context context) {
    return commit::compile_commit<V>(std::move(commit), std::move(context), policy);
}

// A node-model version whose rooms are those of version `Previous` under its own names: its
// `upgrade` converts a room of `Previous` member for member (nothing added, removed or checked;
// the commits keep their order).
template <class V, unsigned N, const node_model::NodeCompilerPolicy& policy, class Previous>
struct NodeModelVersionAfter : NodeModelVersion<V, N, policy> {
    static data_room::DataScienceDataRoom<N> upgrade(typename Previous::Room room) {
        return data_room::convert_room<N>(std::move(room));
    }
};

}  // namespace vob::data_science::node_model

// The record names of version N in its own namespaces: vN::commit::DataScienceCommitVN and
// CommitCompileContextVN, vN::data_room::DataScienceDataRoomVN, DataScienceDataRoomConfigurationVN
// and InteractiveDataScienceDataRoomVN.
#define DATA_SCIENCE_NODE_MODEL_RECORD_NAMES(N)                                                              \
    namespace vob::data_science::v##N::commit {                                                              \
    using CommitCompileContextV##N = node_model::commit::CommitCompileContext<N>;                            \
    using DataScienceCommitV##N = node_model::commit::DataScienceCommit<N>;                                  \
    }                                                                                                        \
    namespace vob::data_science::v##N::data_room {                                                           \
    using DataScienceDataRoomConfigurationV##N = node_model::data_room::DataScienceDataRoomConfiguration<N>; \
    using DataScienceDataRoomV##N = node_model::data_room::DataScienceDataRoom<N>;                           \
    using InteractiveDataScienceDataRoomV##N = node_model::data_room::InteractiveDataScienceDataRoom<N>;     \
    }

// The instantiations of one node-model version, compiled in the version's own source file:
// `extern` in its version.hpp, nothing in its version.cpp. `Room` and `Commit` are single names
// of its records, the rest its NodeModelVersion spelled out.
#define DATA_SCIENCE_NODE_MODEL_VERSION(prefix, Room, Commit, ...) \
    prefix template struct __VA_ARGS__;                             \
    VOB_JSON_INSTANTIATIONS_(prefix, Room);                         \
    VOB_JSON_INSTANTIATIONS_(prefix, Commit)

// The room and the context of version N of the version 9 node model, copied, moved and destroyed in
// the version's own source file: `extern` in its version.hpp, nothing in its version.cpp.
#define DATA_SCIENCE_NODE_MODEL_RECORDS(prefix, N)                                                      \
    prefix template struct vob::data_science::node_model::data_room::DataScienceDataRoom<N>;            \
    prefix template struct vob::data_science::node_model::commit::CommitCompileContextOf<               \
        vob::data_science::node_model::commit::DataScienceCommit<N>>

// The same for version N declared as vob::data_science::vN::Version under the node compiler policy
// vob::data_science::vN::policies::vN, with its room and context.
#define DATA_SCIENCE_NUMBERED_NODE_MODEL_VERSION(prefix, N)                                             \
    DATA_SCIENCE_NODE_MODEL_RECORDS(prefix, N);                                                         \
    DATA_SCIENCE_NODE_MODEL_VERSION(prefix, vob::data_science::v##N::Version::Room,                      \
                                    vob::data_science::v##N::Version::Commit,                            \
                                    vob::data_science::node_model::NodeModelVersion<                     \
                                        vob::data_science::v##N::Version, N, vob::data_science::v##N::policies::v##N>)

// The upgrade of a NodeModelVersionAfter N from version N - 1 (node_model::data_room::
// convert_room): `extern` in version N's version.hpp, nothing in its version.cpp.
#define DATA_SCIENCE_NODE_MODEL_RENAMING_UPGRADE(prefix, N)                              \
    prefix template vob::data_science::node_model::data_room::DataScienceDataRoom<N>     \
    vob::data_science::node_model::data_room::convert_room<N, N - 1>(                   \
        vob::data_science::node_model::data_room::DataScienceDataRoom<N - 1>)
