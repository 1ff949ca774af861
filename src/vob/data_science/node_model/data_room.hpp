// Data-science rooms of the version 9 node model: the configuration, the interactive room and the
// room of version N (DataScienceDataRoom<9> is DataScienceDataRoomV9, <10> is
// DataScienceDataRoomV10: the versions differ only in the record names), their compile and the
// conversion of a room to the next version.
//
// A compiled configuration holds, in this order: one element per enclave specification, the
// elements of every node in node order, "authentication_method", one "participant_<user>" element
// per participant. An interactive room then compiles its commits in order.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/data_science/shared/steps.hpp"
#include "vob/data_science/node_model/commit.hpp"
#include "vob/data_science/node_model/node_compiler.hpp"
#include "vob/data_science/shared/out_of_line.hpp"
#include "vob/data_science/version.hpp"
#include "vob/json/json.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::data_science::node_model::data_room {

using commit::CommitCompileContext;
using commit::DataScienceCommit;
using commit::RecordNames;
using shared::EnclaveSpecification;
using shared::Participant;
using node_model::NodeV9;

template <unsigned N>
struct DataScienceDataRoomConfiguration {
    std::string id;
    std::string title;
    std::string description;
    std::vector<Participant> participants;
    std::vector<NodeV9> nodes;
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
    bool enable_allow_empty_files_in_validation = false;
    bool enable_airlock = false;
    bool enable_force_spark_validation = false;  // absent reads as false
    friend bool operator==(const DataScienceDataRoomConfiguration&, const DataScienceDataRoomConfiguration&) = default;
};

template <unsigned N>
constexpr auto describe(json::For<DataScienceDataRoomConfiguration<N>>) {
    using T = DataScienceDataRoomConfiguration<N>;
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
        json::required("enableSafePythonWorkerStacktrace", &T::enable_safe_python_worker_stacktrace),
        json::required("enableAllowEmptyFilesInValidation", &T::enable_allow_empty_files_in_validation),
        json::required("enableAirlock", &T::enable_airlock),
        json::defaulted("enableForceSparkValidation", &T::enable_force_spark_validation));
}

template <unsigned N>
struct InteractiveDataScienceDataRoom {
    DataScienceDataRoomConfiguration<N> initial_configuration;
    std::vector<DataScienceCommit<N>> commits;  // oldest first
    bool enable_automerge_feature = false;      // carried; not read by the compile
    friend bool operator==(const InteractiveDataScienceDataRoom&, const InteractiveDataScienceDataRoom&) = default;
};

template <unsigned N>
constexpr auto describe(json::For<InteractiveDataScienceDataRoom<N>>) {
    using T = InteractiveDataScienceDataRoom<N>;
    return json::record<T>(RecordNames<N>::interactive, json::required("initialConfiguration", &T::initial_configuration),
                           json::required("commits", &T::commits),
                           json::required("enableAutomergeFeature", &T::enable_automerge_feature));
}

// {"static":{...}} or {"interactive":{...}}.
// Copied, moved and destroyed in the slice that compiles its version's records (extern in
// data_science/records.hpp), not in every file that holds the rooms of every version.
template <unsigned N>
struct DataScienceDataRoom : std::variant<DataScienceDataRoomConfiguration<N>, InteractiveDataScienceDataRoom<N>> {
    using std::variant<DataScienceDataRoomConfiguration<N>, InteractiveDataScienceDataRoom<N>>::variant;
    VOB_OUT_OF_LINE_RECORD(DataScienceDataRoom);
};

VOB_OUT_OF_LINE_RECORD_DEFINE_TEMPLATE(DataScienceDataRoom, (unsigned N), (N))

template <unsigned N>
constexpr auto describe(json::For<DataScienceDataRoom<N>>) {
    return json::tagged<DataScienceDataRoom<N>>(RecordNames<N>::room,
                                                json::newtype<DataScienceDataRoomConfiguration<N>>("static"),
                                                json::newtype<InteractiveDataScienceDataRoom<N>>("interactive"));
}

using DataScienceDataRoomConfigurationV9 = DataScienceDataRoomConfiguration<9>;
using InteractiveDataScienceDataRoomV9 = InteractiveDataScienceDataRoom<9>;
using DataScienceDataRoomV9 = DataScienceDataRoom<9>;

// The same configuration as another record with the same members (`To`), member for member, its
// nodes through `convert_nodes` (older versions' configurations, which lack some of the flags,
// have them false).
template <class To, class From, class ConvertNodes>
To convert_configuration_members(From c, ConvertNodes convert_nodes) {
    return {std::move(c.id),
            std::move(c.title),
            std::move(c.description),
            std::move(c.participants),
            convert_nodes(std::move(c.nodes)),
            c.enable_development,
            std::move(c.enclave_root_certificate_pem),
            std::move(c.enclave_specifications),
            std::move(c.dcr_secret_id_base64),
            c.enable_serverside_wasm_validation,
            c.enable_test_datasets,
            c.enable_post_worker,
            c.enable_sqlite_worker,
            c.enable_safe_python_worker_stacktrace,
            c.enable_allow_empty_files_in_validation,
            c.enable_airlock,
            c.enable_force_spark_validation};
}

// The same configuration in version To, member for member.
template <unsigned To, unsigned From>
DataScienceDataRoomConfiguration<To> convert_configuration(DataScienceDataRoomConfiguration<From> c) {
    return convert_configuration_members<DataScienceDataRoomConfiguration<To>>(std::move(c),
                                                                                [](auto nodes) { return nodes; });
}

// The same room in version To: the configuration value for value, the commits one for one.
template <unsigned To, unsigned From>
DataScienceDataRoom<To> convert_room(DataScienceDataRoom<From> room) {
    if (auto* configuration = std::get_if<0>(&room)) {
        return convert_configuration<To>(std::move(*configuration));
    }
    auto& interactive = std::get<1>(room);
    return InteractiveDataScienceDataRoom<To>{
        convert_configuration<To>(std::move(interactive.initial_configuration)),
        shared::upgrade_commits_in_place<DataScienceCommit<To>>(std::move(interactive.commits)),
        interactive.enable_automerge_feature};
}

// The configuration as version 9 compiles it. Configurations of other node models provide their
// own overload beside their records.
template <unsigned N>
DataScienceDataRoomConfigurationV9 as_configuration_v9(DataScienceDataRoomConfiguration<N> configuration) {
    return convert_configuration<9>(std::move(configuration));
}

// A compiled configuration: its DataRoom and the state of the room before any commit.
struct CompiledConfiguration {
    proto::data_room::DataRoom data_room;
    commit::RoomState state;
};

// What the compile of a configuration reads, referred to in a configuration of any version of
// this node model. The compile takes the participants and the nodes over into the compiled state
// (moving, not copying them): the configuration is left without them.
struct ConfigurationView {
    const std::string& id;
    const std::string& title;
    const std::string& description;
    std::vector<Participant>& participants;
    std::vector<NodeV9>& nodes;
    bool enable_development = false;
    const std::string& enclave_root_certificate_pem;
    const std::vector<EnclaveSpecification>& enclave_specifications;
    const std::optional<std::string>& dcr_secret_id_base64;
    bool enable_force_spark_validation = false;
};

template <unsigned N>
ConfigurationView view_of(DataScienceDataRoomConfiguration<N>& c) {
    return {c.id,
            c.title,
            c.description,
            c.participants,
            c.nodes,
            c.enable_development,
            c.enclave_root_certificate_pem,
            c.enclave_specifications,
            c.dcr_secret_id_base64,
            c.enable_force_spark_validation};
}

error::Result<CompiledConfiguration> compile_configuration(const ConfigurationView& configuration, bool interactive,
                                                           const node_model::NodeCompilerPolicy& policy);

inline error::Result<CompiledConfiguration> compile_configuration(DataScienceDataRoomConfigurationV9 configuration,
                                                                  bool interactive,
                                                                  const node_model::NodeCompilerPolicy& policy) {
    return compile_configuration(view_of(configuration), interactive, policy);
}

// The room's DataRoom and the context after its last commit, whose history holds the commits'
// ConfigurationCommits, for the version `V` (its room, commit and context types). A room is its
// static configuration or an interactive room with an initial configuration and commits. The
// context takes over the room's nodes, participants and commits rather than copying them; the
// room is used up.
template <class V>
error::Result<CompiledRoom<V>> compile_room(typename V::Room room, const node_model::NodeCompilerPolicy& policy) {
    const bool interactive = room.index() == 1;
    auto& configuration = interactive ? std::get<1>(room).initial_configuration : std::get<0>(room);
    auto compiled = [&] {
        // This node model's configurations are read where they are; older models' are converted.
        if constexpr (requires { view_of(configuration); }) {
            return compile_configuration(view_of(configuration), interactive, policy);
        } else {
            return compile_configuration(as_configuration_v9(std::move(configuration)), interactive, policy);
        }
    }();
    if (!compiled) return std::unexpected(std::move(compiled.error()));
    typename V::Context context;
    static_cast<commit::RoomState&>(context) = std::move(compiled->state);
    std::vector<std::string> encoded_commits;
    if (interactive) {
        auto& room_commits = std::get<1>(room).commits;
        encoded_commits.reserve(room_commits.size());
        context.history.entries.reserve(room_commits.size());
        for (auto& room_commit : room_commits) {
            auto delimited = commit::compile_commit_into<V>(std::move(room_commit), context, policy);
            if (!delimited) return std::unexpected(std::move(delimited.error()));
            encoded_commits.push_back(std::move(*delimited));
        }
    }
    return CompiledRoom<V>{std::move(compiled->data_room), std::move(context), std::move(encoded_commits)};
}

}  // namespace vob::data_science::node_model::data_room
