// The compiler of RA-vazev rooms of every compute version: a stored compute definition and the
// room's feature list become the platform's DataRoom. What differs between versions is data,
// held by a CompilerPolicy: the layout of the graph (its node table, whether the room has a
// Python environment and which datasets are validated), the validation generation, which report
// rows its grants name, and which package archive and node scripts the room carries.
//
// A version hands its compute definition over as a RoomDefinition, a view of the members the
// compiler reads, so that the graph does not depend on any one version's record type.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vob/ab_media/compiler/grants.hpp"
#include "vob/ab_media/compiler/nodes.hpp"
#include "vob/ab_media/records.hpp"
#include "vob/base/error.hpp"
#include "vob/media/compiled_room.hpp"
#include "vob/media/model_evaluation.hpp"
#include "vob/models/enclave_specification.hpp"
#include "vob/models/format_types.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/resources/resource.hpp"
#include "vob/validation/package_validation.hpp"

namespace vob::ab_media::compiler {

// The fixed address of the platform's service account. Every room grants it the report of the
// room's Python environment (execute and retrieve); rooms that evaluate their lookalike model
// also grant it the model-quality report and the right to retrieve the room and its published
// datasets. It takes part in no role check.
using media::graph::service_account_email;

// How a version's graph is laid out.
enum class Layout : std::uint8_t {
    // Versions 2 and later: the room's Python environment is created after "config.json", every
    // container runs its script in it (through its own activation node), and every dataset is
    // validated by the version's validation generation (node_table).
    Environment,
    // Versions 0 and 1: no Python environment, containers run "python3" on their script, and
    // "audiences" alone is validated, by generation 7; every dataset has its ingestion node
    // (plain_node_table).
    Plain,
};

// What one compute version puts into its rooms.
struct CompilerPolicy {
    Layout layout = Layout::Environment;
    validation::PackageValidationBuilder add_nodes_for_validation{};  // Environment: the datasets' validation generation
    ReportGrants report_grants{};                                  // which report nodes the grants name
    std::string_view package_archive{};                            // the path of the static node "qj_media_dcr"
    std::string_view requirements{};                               // Environment: the path of the environment's pins
    std::span<const NodeRow> nodes{};                              // every node after the dataset leaves
    ScriptDirectories scripts{};                                   // where the container rows' scripts are read
    resources::ResourceLookup find = resources::find;                         // where the resources' bytes are found
};

// The script of the container row `row` of `policy`, looked up when a room is compiled.
Script find_script(const CompilerPolicy& policy, const NodeRow& row);

// The members of a compute definition that compile reads, borrowed from the version's record.
struct RoomDefinition {
    std::string_view id;
    std::string_view name;
    std::string_view main_publisher_email;
    std::string_view main_advertiser_email;
    std::span<const std::string> publisher_emails;
    std::span<const std::string> advertiser_emails;
    std::span<const std::string> observer_emails;
    std::span<const std::string> agency_emails;
    const std::vector<std::string>* data_partner_emails = nullptr;  // null when absent
    models::format_types::v0::FormatType matching_id_format = models::format_types::v0::FormatType::String;
    bool hash_matching_id = false;                 // hashMatchingIdWith is present (SHA256_HEX)
    std::optional<media::ModelEvaluationConfig> model_evaluation{};
    std::string_view authentication_root_certificate_pem;
    const models::enclave::EnclaveSpecificationV0* driver_enclave_specification = nullptr;
    const models::enclave::EnclaveSpecificationV0* python_enclave_specification = nullptr;
    std::uint32_t rate_limit_publish_data_window_seconds = 0;
    std::uint32_t rate_limit_publish_data_num_per_window = 0;
};

// The DataRoom of a room of compute version `version`: the node graph, then the role checks, then
// one user-permission element per participant and role. A room whose package archive or one of
// whose scripts is not embedded is refused after every other check, naming the version and the
// first missing file.
error::Result<media::graph::CompiledRoom> compile(unsigned version, const CompilerPolicy& policy,
                                                  const RoomDefinition& room, const std::vector<std::string>& features);

}  // namespace vob::ab_media::compiler
