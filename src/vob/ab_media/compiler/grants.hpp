// Who may do what in an RA-vazev room: the roles, and the grant lists the graph hands out. A grant
// is one permission for a set of roles; a role's permission list receives the grants in the order
// they are made, one entry per grant (a permission granted twice is listed twice).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vob/ab_media/compiler/nodes.hpp"
#include "vob/media/graph.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::ab_media::compiler {

using media::graph::Grant;
using media::graph::mask;
using media::graph::Role;
using media::graph::role_prefixes;
using media::graph::RoleMask;
using enum media::graph::Role;

inline constexpr RoleMask PARTICIPANTS = mask({ADVERTISER, PUBLISHER, OBSERVER, AGENCY, DATA_PARTNER});
inline constexpr RoleMask ALL_ROLES = static_cast<RoleMask>(PARTICIPANTS | mask({SERVICE_ACCOUNT}));

// The permission kinds the graph grants; the first three name a node.
enum class Right : std::uint8_t {
    Execute,                    // ExecuteComputePermission on the node
    Retrieve,                   // RetrieveComputeResultPermission on the node
    Leaf,                       // LeafCrudPermission on the leaf
    RetrieveDataRoom,
    UpdateDataRoomStatus,
    RetrievePublishedDatasets,
    RetrieveAuditLog,
    ExecuteDevelopment,
};

struct GrantRow {
    Right right;
    std::string_view node;  // empty for the rights that name none
    RoleMask roles;
};

proto::data_room::Permission permission(Right right, std::string_view node);

// Which validation reports G3 and G4 name.
enum class ValidationGrants : std::uint8_t {
    // Every dataset is validated in one shared validation environment: G3 opens each dataset's
    // validation in debug mode, and G4 grants each publisher dataset's validation report after
    // the dataset and ends with the report of the shared environment.
    SharedEnvironment,
    // As SharedEnvironment, but each validated publisher dataset has its own validation
    // environment, whose report G4 grants right after the dataset's validation report.
    PerDatasetEnvironments,
    // "audiences" alone is validated, without environment: G3 grants nothing and G4 names no
    // report.
    AudiencesOnly,
};

// When G6 lets the owner of "audiences" run "ingest_audiences_report" (before the validation
// report).
enum class IngestReportGrant : std::uint8_t {
    Never,
    // Only when data partners own the dataset; these graphs have no such node, the rows are
    // granted all the same.
    DataPartner,
    Always,
};

// Which report nodes a version's grants name.
struct ReportGrants {
    bool room_environment = true;  // G1: the report of the room's Python environment
    ValidationGrants validation = ValidationGrants::SharedEnvironment;
    IngestReportGrant ingest_audiences_report = IngestReportGrant::Never;
};

// The grant lists in the order the graph makes them. Lists whose roles depend on the features
// (G5, G6, G12) and those made per node (G2, G3) are built by grant_list.
enum class GrantList : std::uint8_t { G1, G2, G3, G4, G5, G6, G7, G8, G9, G10, G11, G12 };

namespace grant_rows {
using enum Right;
inline constexpr RoleMask A = mask({ADVERTISER});
inline constexpr RoleMask P = mask({PUBLISHER});
inline constexpr RoleMask AG = mask({ADVERTISER, AGENCY});
inline constexpr RoleMask AOG = mask({ADVERTISER, OBSERVER, AGENCY});
inline constexpr RoleMask APG = mask({ADVERTISER, PUBLISHER, AGENCY});

inline constexpr std::array<GrantRow, 18> g4{{
    {RetrieveDataRoom, "", PARTICIPANTS},
    {UpdateDataRoomStatus, "", APG},
    {RetrievePublishedDatasets, "", PARTICIPANTS},
    {Execute, "compute_overlap_statistics", PARTICIPANTS},
    {Retrieve, "compute_overlap_statistics", PARTICIPANTS},
    {Leaf, "matching", P},
    {Execute, "matching_validation_report", P},
    {Retrieve, "matching_validation_report", P},
    {Leaf, "segments", P},
    {Execute, "segments_validation_report", P},
    {Retrieve, "segments_validation_report", P},
    {Leaf, "demographics", P},
    {Execute, "demographics_validation_report", P},
    {Retrieve, "demographics_validation_report", P},
    {Leaf, "embeddings", P},
    {RetrieveAuditLog, "", PARTICIPANTS},
    {Execute, "__validation_python_env_env_report", PARTICIPANTS},
    {Retrieve, "__validation_python_env_env_report", PARTICIPANTS},
}};

inline constexpr std::array<GrantRow, 2> g7{{
    {Execute, "compute_insights", PARTICIPANTS},
    {Retrieve, "compute_insights", mask({ADVERTISER, PUBLISHER, OBSERVER, AGENCY})},
}};

inline constexpr std::array<GrantRow, 10> g8{{
    {Execute, "run_create_audience_user_list_lal", AG},
    {Retrieve, "run_create_audience_user_list_lal", AG},
    {Execute, "estimate_audience_size_for_publisher_lal", P},
    {Retrieve, "estimate_audience_size_for_publisher_lal", P},
    {Execute, "estimate_audience_size_for_advertiser_lal", AOG},
    {Retrieve, "estimate_audience_size_for_advertiser_lal", AOG},
    {Execute, "get_audience_user_list_for_publisher_lal", P},
    {Retrieve, "get_audience_user_list_for_publisher_lal", P},
    {Execute, "get_lookalike_audience_statistics_id", APG},
    {Retrieve, "get_lookalike_audience_statistics_id", APG},
}};

inline constexpr std::array<GrantRow, 2> g9{{
    {Execute, "get_audience_user_list_for_advertiser_lal", AG},
    {Retrieve, "get_audience_user_list_for_advertiser_lal", AG},
}};

inline constexpr std::array<GrantRow, 15> g10{{
    {Execute, "get_audiences_for_publisher", P},
    {Retrieve, "get_audiences_for_publisher", P},
    {Execute, "get_audience_user_list_for_publisher", P},
    {Retrieve, "get_audience_user_list_for_publisher", P},
    {Execute, "estimate_audience_size_for_publisher", P},
    {Retrieve, "estimate_audience_size_for_publisher", P},
    {Execute, "get_audiences_for_advertiser", mask({ADVERTISER, OBSERVER, AGENCY, DATA_PARTNER})},
    {Retrieve, "get_audiences_for_advertiser", AOG},
    {Leaf, "audiences.json", AG},
    {Execute, "run_create_audience_user_list", AG},
    {Retrieve, "run_create_audience_user_list", AG},
    {Execute, "estimate_audience_size_for_advertiser", AOG},
    {Retrieve, "estimate_audience_size_for_advertiser", AOG},
    {Execute, "get_data_attributes", AG},
    {Retrieve, "get_data_attributes", AG},
}};

inline constexpr std::array<GrantRow, 2> g11{{
    {Execute, "get_audience_user_list_for_advertiser", AG},
    {Retrieve, "get_audience_user_list_for_advertiser", AG},
}};
}  // namespace grant_rows

// The grants of one list for a room with these features; `containers` are the container nodes
// whose debug companions G2 opens. Empty when the list's condition does not hold.
std::vector<Grant> grant_list(GrantList list, const Features& features, std::span<const std::string> containers,
                              ReportGrants reports = {});

}  // namespace vob::ab_media::compiler
