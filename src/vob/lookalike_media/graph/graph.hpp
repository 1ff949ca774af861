// The one node graph of every lookalike-media room: the flat rooms of room versions 0 to 2 and
// the computations of every compute version. It places the dataset leaves, the validation of
// the advertiser's audiences, ingestion, the lookalike pipeline, insights and activated-audience
// views (and, from compute version 1 on, the optional model-quality and debug nodes), the
// permission table of the four roles, the role checks and one user-permission element per user.
//
// The versions differ only in data, held by a GraphPolicy:
//
//   - the enclave resources: the package archive and the scripts (compute versions 1 and later name
//     theirs; the older versions look theirs up below their own resource directory);
//   - the path under which the package is mounted, and the room's configuration file (the
//     mounted "lm_dcr_config.json", or the unmounted "media_data_room_config.json" holding "{}");
//   - the ingestion of the advertiser's audiences: read from their validation by the matching
//     ingestion "ingest_matching_info" (room versions 0 and 1), or ingested on their own into
//     "ingest_audiences" with a report node, then matched by "ingest_matching";
//   - whether the training data are prepared by a node of their own before "score_users";
//   - whether the model-quality and debug nodes exist;
//   - the rate limit of the leaf "activated_audiences.json", the uniqueness rule of the audiences
//     validation and the early permission table of room version 0.
//
// The flat rooms carry their audit-log and development switches as booleans; they reach the
// graph as the feature flags a computation would carry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/lookalike_media/records.hpp"
#include "vob/media/compiled_room.hpp"
#include "vob/models/feature.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::lookalike_media::graph {

// How the advertiser's audiences reach the matching.
enum class Ingestion : std::uint8_t {
    MatchingInfo,          // "ingest_matching_info" reads the validated audiences and the matching table
    AudiencesAndMatching,  // "ingest_audiences" (with "ingest_audiences_report"), then "ingest_matching"
};

// The room's configuration file.
enum class RoomConfig : std::uint8_t {
    Settings,  // "lm_dcr_config.json" with the computation's settings, mounted by the containers
    Empty,     // "media_data_room_config.json" holding "{}", mounted by none
};

// The resources of a room by the node that holds them (the package archive under the node name
// "qj_media_dcr", a script under the name of the node that runs it), none for a node without
// one: stand-ins a test gives in place of the version's embedded files.
using NodeResources = std::optional<std::string_view> (*)(std::string_view node);

struct GraphPolicy {
    // Paths below resources/ of the package archive (the static node "qj_media_dcr") and of the
    // scripts "consentless_overlap_insights_script.py" and "modelled_audience_insights_script.py".
    std::string_view package_archive_path{};
    std::string_view consentless_overlap_insights_path{};
    std::string_view modelled_audience_insights_path{};
    bool rate_limit_activated_audiences = true;              // the leaf "activated_audiences.json"

    // Where the resources lie below resources/ ("scripts/lookalike_media/..."): the package as
    // "qj_media_dcr.tar.gz", each script as "<node>.py". Unset: the resources named above and
    // the scripts of compute version 1. `resource`, when set, looks them up instead.
    std::string_view resource_dir{};
    NodeResources resource = nullptr;
    std::string_view name{};  // "Lookalike-media room version v0", in the refusal of a missing resource

    std::string_view package_mount = "qj_media_dcr.tar.gz";
    RoomConfig config = RoomConfig::Settings;
    Ingestion ingestion = Ingestion::AudiencesAndMatching;
    bool training_data_step = true;        // "prepare_training_data" before "score_users"
    bool model_quality_and_debug = true;   // the model-quality report and the debug nodes
    bool unique_audience_rows = false;     // the audiences validation refuses a repeated (matching_id, audience_type)
    bool early_permissions = false;        // room version 0's grants on "compute_audience_sizes" and the activated audiences
};

// The scripts that need no package and read no configuration: the older versions carry those of
// compute version 1.
std::optional<std::string_view> shared_view_script(std::string_view node);

// The code of compute version V on the graph: the DataRoom of a computation with the room's
// features; the requirements are not consulted. A version lacking an enclave resource its graph
// needs is refused after every other check, naming the resource. This and RoomGraphCode are
// defined in graph.cpp only, and compiled there for every version (the build writes the
// instantiations from the version directories: cmake/parts/37-lookalike-media.cmake).
template <unsigned V>
struct GraphCode {
    static error::Result<media::graph::CompiledRoom> compile(const GraphPolicy& policy,
                                                             const records::LookalikeMediaDcrCompute<V>& compute,
                                                             const std::vector<std::string>& features,
                                                             const models::feature::Requirements& requirements);
};

// The code of flat room version V (0, 1 or 2) on the graph: the DataRoom of a flat room.
template <unsigned V>
struct RoomGraphCode {
    static error::Result<media::graph::CompiledRoom> compile(const GraphPolicy& policy,
                                                             const records::LookalikeMediaDataRoomLegacy<V>& room);
};

// A compute version of this graph: its records and its policy's compile.
template <unsigned N, const GraphPolicy& policy>
struct GraphVersion {
    static constexpr unsigned number = N;
    using Compute = records::LookalikeMediaDcrCompute<N>;
    using Create = records::CreateLookalikeMediaDcrCompute<N>;

    static error::Result<media::graph::CompiledRoom> compile(const Compute& compute, const std::vector<std::string>& features,
                                                             const models::feature::Requirements& requirements) {
        return GraphCode<N>::compile(policy, compute, features, requirements);
    }
};

// A flat room version of this graph: created as given, compiled with its policy.
template <unsigned N, const GraphPolicy& policy>
struct RoomGraphVersion {
    static constexpr unsigned number = N;
    using Room = records::LookalikeMediaDataRoomLegacy<N>;
    using Create = records::LookalikeMediaDataRoomLegacy<N>;

    static error::Result<media::graph::CompiledRoom> compile(const Room& room) { return RoomGraphCode<N>::compile(policy, room); }
};

}  // namespace vob::lookalike_media::graph
