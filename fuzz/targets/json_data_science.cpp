// JSON reading of the data-science records, from text and from a parsed value, with
// write-after-read round trips: the node records every version reuses (leaves, matching, SQL,
// scripting, synthetic data, sinks, participants, enclave specifications) and the room and commit
// envelopes over every built version. The input is "<TypeName>\n<JSON text>".
// fuzz-links: vob_data_science
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/json_check.hpp"
#include "vob/data_science/commit.hpp"
#include "vob/data_science/data_room.hpp"
#include "vob/data_science/shared/records/leaf_sqlite_post.hpp"
#include "vob/data_science/shared/records/leaves.hpp"
#include "vob/data_science/shared/records/matching.hpp"
#include "vob/data_science/shared/records/participants.hpp"
#include "vob/data_science/shared/records/preview_sink_connectors.hpp"
#include "vob/data_science/shared/records/s3_sink.hpp"
#include "vob/data_science/shared/records/scripting.hpp"
#include "vob/data_science/shared/records/sql.hpp"
#include "vob/data_science/shared/records/synthetic.hpp"

namespace {

namespace ds = vob::data_science::shared;

using Types = vob::fuzz::JsonTypes<
    ds::RawLeafNode, ds::Expr, ds::MatchingComputationNode, ds::MatchingComputeNodeConfig, ds::Participant,
    ds::ParticipantPermission, ds::EnclaveSpecification, ds::S3SinkComputationNode, ds::ScriptingComputationNode,
    ds::SqlComputationNode, ds::SyntheticDataComputationNode, ds::SyntheticNodeColumn, ds::ColumnDataFormat,
    ds::LeafNodeV2, ds::SqliteComputationNode, ds::PostComputationNode, ds::PreviewComputationNode,
    ds::ExportNodeDependency, ds::DatasetSinkComputationNode, ds::AwsConfig,
    vob::data_science::data_room::DataScienceDataRoom, vob::data_science::commit::DataScienceCommit>;

constexpr std::string_view names[] = {
    "RawLeafNode", "Expr", "MatchingComputationNode", "MatchingComputeNodeConfig", "Participant",
    "ParticipantPermission", "EnclaveSpecification", "S3SinkComputationNode", "ScriptingComputationNode",
    "SqlComputationNode", "SyntheticDataComputationNode", "SyntheticNodeColumn", "ColumnDataFormat",
    "LeafNodeV2", "SqliteComputationNode", "PostComputationNode", "PreviewComputationNode",
    "ExportNodeDependency", "DatasetSinkComputationNode", "AwsConfig", "DataScienceDataRoom", "DataScienceCommit",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Types::run(vob::fuzz::as_text(data, size), names);
    return 0;
}
