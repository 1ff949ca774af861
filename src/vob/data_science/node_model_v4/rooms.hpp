// The rooms, commits and commit compile contexts of data-science versions 4 to 8, over their node
// model `Model` (`node_model_v4::Model`, NodeV2, for versions 4 and 5; `node_model_v6::Model`,
// NodeV6, for versions 6 to 8):
//
//     struct Model {
//         using Node = ...;
//         using CommitKind = ...;
//         static constexpr unsigned first_version = ...;  // the first version with these nodes
//     };
//
// The versions differ in their record names ("DataScienceDataRoomConfigurationV<N>", ...) and in
// the configuration members they have: version 4 has fourteen, version 5 adds
// "enableAllowEmptyFilesInValidation", version 6 "enableAirlock", version 8
// "enableForceSparkValidation" (false when absent). Every other member is required but
// "dcrSecretIdBase64", which is null when absent.
//
// They compile through the version 9 node model: the configuration and the commit kind convert to
// its records (nodes by `convert_node_to_v9`), and a NodeCompilerPolicy holds what each version
// compiles differently. Members a version does not have read as false there.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/data_science/node_model/commit.hpp"
#include "vob/data_science/node_model/data_room.hpp"
#include "vob/data_science/node_model_v4/nodes.hpp"
#include "vob/data_science/shared/out_of_line.hpp"
#include "vob/data_science/shared/records/participants.hpp"
#include "vob/data_science/shared/steps.hpp"
#include "vob/data_science/version.hpp"
#include "vob/json/json.hpp"

namespace vob::data_science::node_model_v4 {

using data_science::shared::EnclaveSpecification;
using data_science::shared::Participant;
using node_model::commit::RecordNames;

// The node model of versions 4 and 5.
struct Model {
    using Node = NodeV2;
    using CommitKind = DataScienceCommitKindV2;
    static constexpr unsigned first_version = 4;
};

template <unsigned N, class Model>
struct Configuration {
    std::string id;
    std::string title;
    std::string description;
    std::vector<Participant> participants;
    std::vector<typename Model::Node> nodes;
    bool enable_development = false;
    std::string enclave_root_certificate_pem;
    std::vector<EnclaveSpecification> enclave_specifications;
    std::optional<std::string> dcr_secret_id_base64;  // written as null when absent
    // Carried through reading, writing and upgrades; they change nothing in the compiled room.
    bool enable_serverside_wasm_validation = false;
    bool enable_test_datasets = false;
    bool enable_post_worker = false;
    bool enable_sqlite_worker = false;
    bool enable_safe_python_worker_stacktrace = false;
    bool enable_allow_empty_files_in_validation = false;  // from version 5 on
    bool enable_airlock = false;                          // from version 6 on
    bool enable_force_spark_validation = false;           // version 8: handed to the room's table leaves
    friend bool operator==(const Configuration&, const Configuration&) = default;
};

template <unsigned N, class Model>
constexpr auto describe(json::For<Configuration<N, Model>>) {
    using T = Configuration<N, Model>;
    const auto common = [](auto... more) {
        return json::record<T>(
            RecordNames<N>::configuration, json::required("id", &T::id), json::required("title", &T::title),
            json::required("description", &T::description), json::required("participants", &T::participants),
            json::required("nodes", &T::nodes), json::required("enableDevelopment", &T::enable_development),
            json::required("enclaveRootCertificatePem", &T::enclave_root_certificate_pem),
            json::required("enclaveSpecifications", &T::enclave_specifications),
            json::optional("dcrSecretIdBase64", &T::dcr_secret_id_base64),
            json::required("enableServersideWasmValidation", &T::enable_serverside_wasm_validation),
            json::required("enableTestDatasets", &T::enable_test_datasets),
            json::required("enablePostWorker", &T::enable_post_worker),
            json::required("enableSqliteWorker", &T::enable_sqlite_worker),
            json::required("enableSafePythonWorkerStacktrace", &T::enable_safe_python_worker_stacktrace), more...);
    };
    if constexpr (N == 4) {
        return common();
    } else if constexpr (N == 5) {
        return common(json::required("enableAllowEmptyFilesInValidation", &T::enable_allow_empty_files_in_validation));
    } else if constexpr (N < 8) {
        return common(json::required("enableAllowEmptyFilesInValidation", &T::enable_allow_empty_files_in_validation),
                      json::required("enableAirlock", &T::enable_airlock));
    } else {
        static_assert(N == 8);
        return common(json::required("enableAllowEmptyFilesInValidation", &T::enable_allow_empty_files_in_validation),
                      json::required("enableAirlock", &T::enable_airlock),
                      json::defaulted("enableForceSparkValidation", &T::enable_force_spark_validation));
    }
}

template <unsigned N, class Model>
struct Commit {
    std::string id;
    std::string name;
    std::string enclave_data_room_id;  // hexadecimal
    std::string history_pin;           // hexadecimal, 32 bytes
    typename Model::CommitKind kind;
    friend bool operator==(const Commit&, const Commit&) = default;
};

template <unsigned N, class Model>
constexpr auto describe(json::For<Commit<N, Model>>) {
    using T = Commit<N, Model>;
    return json::record<T>(RecordNames<N>::commit, json::required("id", &T::id), json::required("name", &T::name),
                           json::required("enclaveDataRoomId", &T::enclave_data_room_id),
                           json::required("historyPin", &T::history_pin), json::required("kind", &T::kind));
}

template <unsigned N, class Model>
struct InteractiveRoom {
    Configuration<N, Model> initial_configuration;
    std::vector<Commit<N, Model>> commits;  // oldest first
    bool enable_automerge_feature = false;  // carried; not read by the compile
    friend bool operator==(const InteractiveRoom&, const InteractiveRoom&) = default;
};

template <unsigned N, class Model>
constexpr auto describe(json::For<InteractiveRoom<N, Model>>) {
    using T = InteractiveRoom<N, Model>;
    return json::record<T>(RecordNames<N>::interactive,
                           json::required("initialConfiguration", &T::initial_configuration),
                           json::required("commits", &T::commits),
                           json::required("enableAutomergeFeature", &T::enable_automerge_feature));
}

// {"static":{...}} or {"interactive":{...}}. Copied, moved and destroyed in the slice that compiles
// its version's records (extern in data_science/records.hpp).
template <unsigned N, class Model>
struct Room : std::variant<Configuration<N, Model>, InteractiveRoom<N, Model>> {
    using std::variant<Configuration<N, Model>, InteractiveRoom<N, Model>>::variant;
    VOB_OUT_OF_LINE_RECORD(Room);
};

VOB_OUT_OF_LINE_RECORD_DEFINE_TEMPLATE(Room, (unsigned N, class Model), (N, Model))

template <unsigned N, class Model>
constexpr auto describe(json::For<Room<N, Model>>) {
    return json::tagged<Room<N, Model>>(RecordNames<N>::room, json::newtype<Configuration<N, Model>>("static"),
                                        json::newtype<InteractiveRoom<N, Model>>("interactive"));
}

// The configuration as the version 9 node model compiles it.
template <unsigned N, class Model>
node_model::data_room::DataScienceDataRoomConfigurationV9 as_configuration_v9(Configuration<N, Model> c) {
    using V9 = node_model::data_room::DataScienceDataRoomConfigurationV9;
    return node_model::data_room::convert_configuration_members<V9>(
        std::move(c), [](auto nodes) { return convert_nodes_to_v9(std::move(nodes)); });
}

// A room in another version (`ToRoom`, with configuration `ToConfiguration` and commit `ToCommit`):
// the configuration by `convert_configuration`, each commit with its kind through `convert_kind`,
// every other member kept.
template <class ToRoom, class ToConfiguration, class ToCommit, class FromRoom, class ConvertConfiguration,
          class ConvertKind>
ToRoom convert_room_with(FromRoom room, ConvertConfiguration convert_configuration, ConvertKind convert_kind) {
    if (auto* fixed = std::get_if<0>(&room)) return ToConfiguration(convert_configuration(std::move(*fixed)));
    auto& interactive = std::get<1>(room);
    std::vector<ToCommit> commits;
    commits.reserve(interactive.commits.size());
    for (auto& commit : interactive.commits) {
        commits.push_back({std::move(commit.id), std::move(commit.name), std::move(commit.enclave_data_room_id),
                           std::move(commit.history_pin), convert_kind(std::move(commit.kind))});
    }
    using ToInteractive = std::variant_alternative_t<1, typename ToRoom::variant>;
    return ToInteractive{convert_configuration(std::move(interactive.initial_configuration)), std::move(commits),
                         interactive.enable_automerge_feature};
}

// The room in version To over the node model `ToModel`: every member kept, the nodes of the
// configuration through `convert_nodes` and the commit kinds through `convert_kind`, then `reset`
// applied to the configuration (the members the target has that the source lacks are false).
template <unsigned To, class ToModel, unsigned From, class FromModel, class ConvertNodes, class ConvertKind,
          class Reset>
Room<To, ToModel> convert_room(Room<From, FromModel> room, ConvertNodes convert_nodes, ConvertKind convert_kind,
                               Reset reset) {
    using ToConfiguration = Configuration<To, ToModel>;
    return convert_room_with<Room<To, ToModel>, ToConfiguration, Commit<To, ToModel>>(
        std::move(room),
        [&](Configuration<From, FromModel> c) {
            auto to =
                node_model::data_room::convert_configuration_members<ToConfiguration>(std::move(c), convert_nodes);
            reset(to);
            return to;
        },
        convert_kind);
}

// The room in version To of the version 9 node model: the configuration as `as_configuration_v9`
// gives it, each commit's kind by `as_add_computation_v9`, every other member kept, and
// "enableForceSparkValidation" false whatever the room held.
template <unsigned To, unsigned From, class Model>
node_model::data_room::DataScienceDataRoom<To> convert_room_to_node_model(Room<From, Model> room) {
    namespace nm = node_model::data_room;
    return convert_room_with<nm::DataScienceDataRoom<To>, nm::DataScienceDataRoomConfiguration<To>,
                             node_model::commit::DataScienceCommit<To>>(
        std::move(room),
        [](Configuration<From, Model> c) {
            auto converted = as_configuration_v9(std::move(c));
            converted.enable_force_spark_validation = false;
            return nm::convert_configuration<To>(std::move(converted));
        },
        [](auto kind) { return as_add_computation_v9(std::move(kind)); });
}

// The members version N adds to the configuration, false in a room upgraded to version N.
template <unsigned N, class Model>
void reset_added_members(Configuration<N, Model>& configuration) {
    if constexpr (N == 5) configuration.enable_allow_empty_files_in_validation = false;
    if constexpr (N == 6) configuration.enable_airlock = false;
    if constexpr (N == 8) configuration.enable_force_spark_validation = false;
}

// The room, commit and context of version N over `Model`, with their compile through the version
// 9 node model under a policy given at run time (node_model/version.hpp) and, where version N - 1
// has the same node model, the upgrade of its rooms: every member kept, the members version N
// adds false.
template <unsigned N, class Model>
struct Records {
    using Room = node_model_v4::Room<N, Model>;
    using Commit = node_model_v4::Commit<N, Model>;
    using Context = node_model::commit::CommitCompileContextOf<Commit>;

    static error::Result<CompiledRoomOf<Context>> compile(Room room, const node_model::NodeCompilerPolicy& policy);
    static error::Result<CompiledCommitOf<Commit, Context>> compile(Commit commit, Context context,
                                                                    const node_model::NodeCompilerPolicy& policy);
    static Room upgrade(node_model_v4::Room<N - 1, Model> room)
        requires(N > Model::first_version);
};

template <unsigned N, class Model>
error::Result<CompiledRoomOf<typename Records<N, Model>::Context>> Records<N, Model>::compile(
    Room room, const node_model::NodeCompilerPolicy& policy) {
    return node_model::data_room::compile_room<Records>(std::move(room), policy);
}

template <unsigned N, class Model>
error::Result<CompiledCommitOf<typename Records<N, Model>::Commit, typename Records<N, Model>::Context>>
Records<N, Model>::compile(Commit commit, Context context, const node_model::NodeCompilerPolicy& policy) {
    return node_model::commit::compile_commit<Records>(std::move(commit), std::move(context), policy);
}

template <unsigned N, class Model>
typename Records<N, Model>::Room Records<N, Model>::upgrade(node_model_v4::Room<N - 1, Model> room)
    requires(N > Model::first_version)
{
    return convert_room<N, Model>(
        std::move(room), [](auto nodes) { return nodes; }, [](auto kind) { return kind; },
        [](Configuration<N, Model>& configuration) { reset_added_members(configuration); });
}

}  // namespace vob::data_science::node_model_v4
