// The commit records of data-science rooms of the version 9 node model: the commit kind
// "addComputation" (every version from 9 on) and the commit record of version N
// (DataScienceCommit<9> is DataScienceCommitV9, DataScienceCommit<10> is DataScienceCommitV10, and
// so on: the versions differ only in the record names). Their compile is in commit.hpp.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vob/data_science/node_model/nodes.hpp"
#include "vob/data_science/shared/out_of_line.hpp"
#include "vob/data_science/shared/records/participants.hpp"
#include "vob/json/json.hpp"
#include "vob/version_frame/frame.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_science::node_model::commit {

using shared::EnclaveSpecification;
using node_model::NodeV9;

// The record names of version N in the readers' messages ("DataScienceCommitV9", ...).
template <unsigned N>
struct RecordNames {
    static constexpr std::string_view commit = version_frame::numbered<"DataScienceCommitV", N>;
    static constexpr std::string_view configuration = version_frame::numbered<"DataScienceDataRoomConfigurationV", N>;
    static constexpr std::string_view interactive = version_frame::numbered<"InteractiveDataScienceDataRoomV", N>;
    static constexpr std::string_view room = version_frame::numbered<"DataScienceDataRoomV", N>;
};

struct AddComputationCommitV9 {
    NodeV9 node;
    std::vector<std::string> analysts;  // users who get analyst permission on the node, in order
    std::vector<EnclaveSpecification> enclave_specifications;
    friend bool operator==(const AddComputationCommitV9&, const AddComputationCommitV9&) = default;
};

constexpr auto describe(json::For<AddComputationCommitV9>) {
    using T = AddComputationCommitV9;
    return json::record<T>("AddComputationCommitV9", json::required("node", &T::node),
                           json::required("analysts", &T::analysts),
                           json::required("enclaveSpecifications", &T::enclave_specifications));
}

// {"addComputation":{...}}.
struct DataScienceCommitKindV9 : std::variant<AddComputationCommitV9> {
    using variant::variant;
    VOB_OUT_OF_LINE_VARIANT(DataScienceCommitKindV9);
};

constexpr auto describe(json::For<DataScienceCommitKindV9>) {
    return json::tagged<DataScienceCommitKindV9>("DataScienceCommitKindV9",
                                                 json::newtype<AddComputationCommitV9>("addComputation"));
}

template <unsigned N>
struct DataScienceCommit {
    std::string id;
    std::string name;
    std::string enclave_data_room_id;  // hexadecimal
    std::string history_pin;           // hexadecimal, 32 bytes
    DataScienceCommitKindV9 kind;
    friend bool operator==(const DataScienceCommit&, const DataScienceCommit&) = default;
};

template <unsigned N>
constexpr auto describe(json::For<DataScienceCommit<N>>) {
    using T = DataScienceCommit<N>;
    return json::record<T>(RecordNames<N>::commit, json::required("id", &T::id), json::required("name", &T::name),
                           json::required("enclaveDataRoomId", &T::enclave_data_room_id),
                           json::required("historyPin", &T::history_pin), json::required("kind", &T::kind));
}

using DataScienceCommitV9 = DataScienceCommit<9>;

}  // namespace vob::data_science::node_model::commit

// Compiled once, in commit.cpp.
VOB_JSON_EXTERN(vob::data_science::node_model::commit::DataScienceCommitKindV9);
