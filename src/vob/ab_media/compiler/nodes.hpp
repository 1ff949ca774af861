// The computations of an RA-vazev room as data: one row per node that the graph adds after the
// dataset leaves, in the order the graph adds them, with the features under which it exists and
// what it mounts.
//
// A container row X becomes three elements: the static node holding X's script (named X followed
// by the row's script suffix), X's environment-activation node and the container X, which runs
// the script (mounted under the row's entry name) in the room's Python environment with the
// row's further mounts. A parameter row becomes one required parameter node.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "vob/resources/embedded.hpp"

namespace vob::ab_media::compiler {

// ----- feature tests ----------------------------------------------------------------------------

inline constexpr std::string_view ENABLE_DEBUG_MODE = "ENABLE_DEBUG_MODE";
inline constexpr std::string_view ENABLE_INSIGHTS = "ENABLE_INSIGHTS";
inline constexpr std::string_view ENABLE_REMARKETING = "ENABLE_REMARKETING";
inline constexpr std::string_view ENABLE_LOOKALIKE_AUDIENCES = "ENABLE_LOOKALIKE_AUDIENCES";
inline constexpr std::string_view ENABLE_MODEL_PERFORMANCE_EVALUATION = "ENABLE_MODEL_PERFORMANCE_EVALUATION";
inline constexpr std::string_view ENABLE_HIDE_ABSOLUTE_AUDIENCE_SIZES = "ENABLE_HIDE_ABSOLUTE_AUDIENCE_SIZES";
inline constexpr std::string_view ENABLE_RULE_BASED_AUDIENCES = "ENABLE_RULE_BASED_AUDIENCES";
inline constexpr std::string_view ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET = "ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET";
inline constexpr std::string_view ENABLE_DROP_INVALID_ROWS = "ENABLE_DROP_INVALID_ROWS";
inline constexpr std::string_view ENABLE_DATA_PARTNER = "ENABLE_DATA_PARTNER";
inline constexpr std::string_view ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD = "ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD";

// A room's feature list; a flag counts only as an entry equal to it byte for byte.
class Features {
public:
    explicit Features(std::span<const std::string> list) : list_(list) {}

    bool has(std::string_view flag) const { return std::ranges::find(list_, flag) != list_.end(); }
    bool enable_debug_mode() const { return has(ENABLE_DEBUG_MODE); }
    bool enable_insights() const { return has(ENABLE_INSIGHTS); }
    bool enable_remarketing() const { return has(ENABLE_REMARKETING); }
    bool enable_lookalike_audiences() const { return has(ENABLE_LOOKALIKE_AUDIENCES); }
    bool enable_ruled_based_audiences() const { return has(ENABLE_RULE_BASED_AUDIENCES); }
    bool enable_rate_limiting_on_publish_dataset() const { return has(ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET); }
    bool enable_data_partner() const { return has(ENABLE_DATA_PARTNER); }
    bool enable_advertiser_audience_download() const { return has(ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD); }
    bool enable_model_performance_evaluation() const {
        return has(ENABLE_MODEL_PERFORMANCE_EVALUATION) && enable_lookalike_audiences();
    }
    // The audience branch: parameter nodes, listings, plain user lists and size estimates.
    bool enable_audiences() const {
        return enable_lookalike_audiences() || enable_remarketing() || enable_ruled_based_audiences();
    }

private:
    std::span<const std::string> list_;
};

// When a node, a mount or a grant list exists.
enum class When : std::uint8_t {
    Always,
    Lookalike,                 // ENABLE_LOOKALIKE_AUDIENCES
    LookalikeDownload,         // ... and ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD
    Insights,                  // ENABLE_INSIGHTS
    Audiences,                 // the audience branch (Features::enable_audiences)
    AudiencesDownload,         // ... and ENABLE_ADVERTISER_AUDIENCE_DOWNLOAD
    ModelQuality,              // Features::enable_model_performance_evaluation
    RemarketingOrRuleBased,    // ENABLE_REMARKETING or ENABLE_RULE_BASED_AUDIENCES
};

bool holds(When when, const Features& features);

// The room's Python environment, in which every container node runs its script.
inline constexpr std::string_view python_env_id = "qj_media_dcr_python";

// ----- the node table ---------------------------------------------------------------------------

struct Mount {
    std::string_view path;  // under /input/
    std::string_view node;  // whose output is mounted there
    When when = When::Always;
};

enum class NodeKind : std::uint8_t { Container, Parameter };

inline constexpr std::size_t max_mounts = 9;

struct NodeRow {
    NodeKind kind = NodeKind::Container;
    std::string_view id;
    When when = When::Always;
    std::string_view script;                       // the script file's name without ".py"
    std::string_view entry = "run.py";             // the script's name under /input/
    std::string_view script_suffix = "_script.py"; // the script node is the id followed by it
    std::array<Mount, max_mounts> mounts{};        // after the script's own mount
    std::size_t mount_count = 0;

    constexpr std::span<const Mount> further_mounts() const { return {mounts.data(), mount_count}; }
};

namespace rows {

inline constexpr Mount package{"qj_media_dcr.tar.gz", "qj_media_dcr"};
inline constexpr Mount config{"config.json", "config.json"};

// A node's output mounted under the node's own id.
constexpr Mount out(std::string_view node, When when = When::Always) { return {node, node, when}; }

// A container running `id`.py from /input/run.py.
constexpr NodeRow run(std::string_view id, When when, std::initializer_list<Mount> mounts) {
    NodeRow row{.id = id, .when = when, .script = id};
    std::ranges::copy(mounts, row.mounts.begin());
    row.mount_count = mounts.size();
    return row;
}

constexpr NodeRow with_script(NodeRow row, std::string_view script) {
    row.script = script;
    return row;
}

constexpr NodeRow with_entry(NodeRow row, std::string_view entry, std::string_view script_suffix = "_script.py") {
    row.entry = entry;
    row.script_suffix = script_suffix;
    return row;
}

constexpr NodeRow parameter(std::string_view id, When when) {
    NodeRow row{.kind = NodeKind::Parameter, .id = id, .when = when, .script = {}};
    return row;
}

inline constexpr Mount matching{"ingest_matching", "matching_validation"};
inline constexpr Mount segments{"ingest_segments", "segments_validation"};
inline constexpr Mount demographics{"ingest_demographics", "demographics_validation"};
inline constexpr Mount audiences_dataset{"ingest_audiences", "audiences_validation"};

using enum When;

}  // namespace rows

// Every node after the dataset leaves, in the order the graph adds them. A get node stands
// before the create node it mounts, as stored rooms have them.
inline constexpr auto node_table = [] {
    using namespace rows;
    const Mount embeddings = out("ingest_embeddings");
    const Mount overlap = out("compute_overlap");
    const Mount relevant = out("compute_relevant_users");
    const Mount generate = out("generate_audience.json");
    const Mount lal = out("lal_audience.json");
    const Mount audiences_json = out("audiences.json");
    return std::array{
        // Ingestion and data preparation, always.
        with_entry(run("ingest_embeddings", Always, {out("embeddings"), package, config}), "ingest.py", "_script"),
        run("compute_relevant_users", Always, {embeddings, segments, matching, package}),
        run("compute_overlap", Always, {matching, audiences_dataset, package}),
        run("compute_overlap_statistics", Always, {overlap, package, config}),
        run("get_data_attributes", Always, {demographics, segments, package, config}),
        // The lookalike branch.
        run("prepare_user_data", Lookalike,
            {demographics, segments, embeddings, relevant, matching, overlap, package, config}),
        run("score_users", Lookalike, {out("create_audience_user_list"), out("prepare_user_data"), package, config}),
        run("score_users_for_model_evaluation", Lookalike, {overlap, out("prepare_user_data"), package}),
        run("estimate_audience_size_for_advertiser_lal", Lookalike,
            {out("create_audience_user_list_lal"), audiences_json, lal, package, config}),
        run("estimate_audience_size_for_publisher_lal", Lookalike,
            {out("create_audience_user_list_lal"), audiences_json, lal, package, config}),
        run("get_lookalike_audience_statistics_id", Lookalike, {out("score_users"), generate, package, config}),
        run("get_audience_user_list_for_publisher_lal", Lookalike,
            {audiences_json, lal, out("create_audience_user_list_lal"), package, config,
             out("compute_overlap", RemarketingOrRuleBased)}),
        run("create_audience_user_list_lal", Lookalike,
            {out("score_users"), demographics, segments, lal, relevant, overlap, package, config}),
        with_script(run("run_create_audience_user_list_lal", Lookalike, {out("create_audience_user_list_lal")}),
                    "run_create_audience_user_list"),
        run("get_audience_user_list_for_advertiser_lal", LookalikeDownload,
            {audiences_json, lal, out("create_audience_user_list_lal"), package, config,
             out("compute_overlap", RemarketingOrRuleBased)}),
        // Insights.
        run("compute_insights", Insights, {relevant, overlap, matching, demographics, segments, package, config}),
        // The audience branch.
        parameter("generate_audience.json", Audiences),
        parameter("lal_audience.json", Audiences),
        run("get_audiences_for_advertiser", Audiences, {audiences_json, overlap, config, package}),
        with_entry(run("get_audiences_for_publisher", Audiences, {audiences_json, config, package}), "view.py"),
        run("get_audience_user_list_for_publisher", Audiences,
            {generate, audiences_json, out("create_audience_user_list"), package, config}),
        run("create_audience_user_list", Audiences,
            {overlap, matching, demographics, segments, embeddings, package, generate, relevant, config}),
        run("run_create_audience_user_list", Audiences, {out("create_audience_user_list")}),
        run("estimate_audience_size_for_advertiser", Audiences,
            {out("create_audience_user_list"), audiences_json, generate, package, config}),
        run("estimate_audience_size_for_publisher", Audiences,
            {out("create_audience_user_list"), audiences_json, generate, package, config}),
        run("get_audience_user_list_for_advertiser", AudiencesDownload,
            {generate, audiences_json, out("create_audience_user_list"), package, config}),
        // The model-quality report.
        run("retrieve_model_quality_report", ModelQuality, {out("score_users_for_model_evaluation"), package}),
    };
}();

// The script of every row of node_table (empty for parameter rows), by position.
using ScriptTable = std::array<std::string_view, node_table.size()>;

// The scripts found under the embedded directories `directories` ("scripts/ab_media/v7/"), as
// <script>.py; a directory listed first takes precedence over those after it.
consteval ScriptTable script_table(std::initializer_list<std::string_view> directories) {
    ScriptTable table{};
    for (std::size_t i = 0; i < node_table.size(); ++i) {
        const NodeRow& row = node_table[i];
        if (row.kind != NodeKind::Container) continue;
        for (std::string_view directory : directories) {
            if (!table[i].empty()) break;
            for (const auto& resource : resources::all) {
                const std::string_view path = resource.path;
                if (path.size() == directory.size() + row.script.size() + 3 && path.starts_with(directory) &&
                    path.substr(directory.size(), row.script.size()) == row.script && path.ends_with(".py")) {
                    table[i] = resource.bytes;
                }
            }
        }
    }
    return table;
}

}  // namespace vob::ab_media::compiler
