// The room of every media-insights compute version: its creation (feature list, consumer
// requirements, compute definition) and its compile (the node graph over the package
// qj_media_dcr, the role checks and one user-permission element per user and role).
//
// The versions share one node graph and differ only in data, held by a GraphPolicy: the feature
// table of the creation, the validation generation of the advertiser's dataset, the memory hints
// of the containers, the members of the room's configuration file, the roles, the permission
// tables, a few mount orders and the enclave resources (package archive and scripts).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/media/compiled_room.hpp"
#include "vob/media_insights/records.hpp"
#include "vob/models/consumer_requirements.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::media_insights::graph {

// A switch of the creation request that decides whether a feature flag is set.
enum class Switch : std::uint8_t {
    Lookalike,
    Insights,
    Retargeting,
    HideAbsoluteValues,
    RateLimiting,  // set unless the request turns it off
    ModelEvaluation,
    DebugMode,
    DataPartner,
    AdvertiserAudienceDownload,  // off unless the request turns it on
    ExclusionTargeting,
    Always,
};

// One row of a version's feature table: the flag, set when the switch is on.
struct FeatureRow {
    std::string_view flag;
    Switch when;
};

// The generation of the validation nodes of the advertiser's dataset "audiences".
enum class Validation : std::uint8_t { V2, V6 };

// How the room's base permissions are tabled: the early table of versions 0 and 1 (four roles,
// the advertiser owning "audiences"), or the grouped table of the later versions.
enum class PermissionTable : std::uint8_t { Early, Grouped };

// Who may run and read the model-quality report.
enum class ModelQualityGrants : std::uint8_t { AllRoles, ServiceAccount };

// The mount order of "compute_available_audiences": "overlap_basic" before "score_users", or
// "score_users" first and "overlap_basic" last.
enum class AvailableAudiences : std::uint8_t { OverlapFirst, ScoreFirst };

// The resources of a room by the node that holds them (the package archive under the node name
// "qj_media_dcr", a script under the name of the node that runs it), none for a node without
// one: stand-ins a test gives in place of the version's embedded files.
using NodeResources = std::optional<std::string_view> (*)(std::string_view node);

struct GraphPolicy {
    std::span<const FeatureRow> features{};  // the creation's feature table, in list order
    // Where the version's resources lie below resources/ ("scripts/media_insights/vN/"): the
    // package as "qj_media_dcr.tar.gz", and each script as "<node>.py" unless `script_dir` is set
    // (a version that carries an earlier version's scripts unchanged beside its own package).
    std::string_view resource_dir{};
    std::string_view script_dir{};
    NodeResources resource = nullptr;  // stand-ins in place of the embedded files
    Validation validation = Validation::V6;
    bool memory_hints = false;  // whether the heavier containers ask for 2 GiB and a chunk-cache ratio
    unsigned configuration_switches = 6;  // the boolean members of "lm_dcr_config.json"
    PermissionTable permissions = PermissionTable::Grouped;
    ModelQualityGrants model_quality = ModelQualityGrants::ServiceAccount;
    AvailableAudiences available_audiences = AvailableAudiences::ScoreFirst;
    bool data_partner = true;                  // the data-partner role and "ENABLE_DATA_PARTNER"
    bool advertiser_audience_download = true;  // "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD"
    bool exclusion_targeting = true;           // "ENABLE_EXCLUSION_TARGETING"
    bool score_users_for_model_evaluation = true;  // the second scoring node, read by the model quality
    bool audience_lists_mount_matching = true;     // the user lists mount "ingest_matching"
};

// The code of compute version V on the graph: the room's parts made of a creation request, and
// the DataRoom of a compute definition with the room's features. A room whose version lacks an
// enclave resource its graph needs is refused after every other check, naming the resource.
// Defined in graph.cpp only, and compiled there for every version (the build writes the
// instantiations from the version directories: cmake/parts/36-media-insights.cmake).
template <unsigned V>
struct GraphCode {
    static error::Result<records::Created<V>> create(const GraphPolicy& policy, records::CreateMediaInsights<V> request);
    static error::Result<media::graph::CompiledRoom> compile(const GraphPolicy& policy,
                                                             const records::MediaInsightsCompute<V>& compute,
                                                             const std::vector<std::string>& features,
                                                             const models::feature::ConsumerRequirements& consumes);
};

// A compute version of the graph: its records, its policy's create and compile, and the upgrade
// from the previous version's definition (every member carried over unchanged).
template <unsigned N, const GraphPolicy& policy>
struct GraphVersion {
    static constexpr unsigned number = N;
    using Compute = records::MediaInsightsCompute<N>;
    using Create = records::CreateMediaInsights<N>;

    static error::Result<records::Created<N>> create(Create request) { return GraphCode<N>::create(policy, std::move(request)); }
    static error::Result<media::graph::CompiledRoom> compile(const Compute& compute, const std::vector<std::string>& features,
                                                             const models::feature::ConsumerRequirements& consumes) {
        return GraphCode<N>::compile(policy, compute, features, consumes);
    }
    static Compute upgrade(records::MediaInsightsCompute<N - 1> previous)
        requires(N > 0)
    {
        return records::next_version(std::move(previous));
    }
};

}  // namespace vob::media_insights::graph
