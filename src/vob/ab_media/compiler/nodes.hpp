// The computations of an RA-vazev room as data: one row per node that the graph adds after the
// dataset leaves, in the order the graph adds them, with the features under which it exists and
// what it mounts. There are two tables: that of versions 2 and later, whose nodes run in the room's
// Python environment, and that of versions 0 and 1, whose nodes run "python3" directly.
//
// A container row X becomes the static node holding X's script (named X followed by the row's
// script suffix), then, in a room with a Python environment, X's environment-activation node, and
// the container X, which runs the script (mounted under the row's entry name) with the row's
// further mounts. A parameter row becomes one required parameter node. A copy row becomes one
// container that copies one file of the output of the node it mounts as "upstream".
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

// ----- the node tables --------------------------------------------------------------------------

struct Mount {
    std::string_view path;  // under /input/
    std::string_view node;  // whose output is mounted there
    When when = When::Always;
};

enum class NodeKind : std::uint8_t { Container, Parameter, Copy };

inline constexpr std::size_t max_mounts = 9;

struct NodeRow {
    NodeKind kind = NodeKind::Container;
    std::string_view id;
    When when = When::Always;
    std::string_view script;                       // the script file's name without ".py"
    std::string_view entry = "run.py";             // the script's name under /input/ (copy rows: the file copied)
    std::string_view script_suffix = "_script.py"; // the script node is the id followed by it
    std::array<Mount, max_mounts> mounts{};        // after the script's own mount (copy rows: "upstream")
    std::size_t mount_count = 0;
    std::string_view extra_dependency{};           // a node run before this one without being mounted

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

// A dataset's ingestion: `id`.py run from /input/ingest.py, its script node named `id`_script.
constexpr NodeRow ingest(std::string_view id, std::initializer_list<Mount> mounts, std::string_view after = {}) {
    NodeRow row = with_entry(run(id, When::Always, mounts), "ingest.py", "_script");
    row.extra_dependency = after;
    return row;
}

constexpr NodeRow parameter(std::string_view id, When when) {
    NodeRow row{.kind = NodeKind::Parameter, .id = id, .when = when, .script = {}};
    return row;
}

// A container copying /input/upstream/`file` of `upstream`'s output to /output/`file`.
constexpr NodeRow copy(std::string_view id, std::string_view upstream, std::string_view file) {
    NodeRow row{.kind = NodeKind::Copy, .id = id, .script = {}, .entry = file};
    row.mounts[0] = {"upstream", upstream};
    row.mount_count = 1;
    return row;
}

// Where the analysis nodes find the datasets.
struct Datasets {
    Mount matching;
    Mount segments;
    Mount demographics;
    Mount audiences;
};

// Versions 2 and later: the validated tables, under the names of the ingestion nodes of old.
inline constexpr Datasets validated{{"ingest_matching", "matching_validation"},
                                    {"ingest_segments", "segments_validation"},
                                    {"ingest_demographics", "demographics_validation"},
                                    {"ingest_audiences", "audiences_validation"}};
// Versions 0 and 1: the outputs of the ingestion nodes.
inline constexpr Datasets ingested{out("ingest_matching"), out("ingest_segments"), out("ingest_demographics"),
                                   out("ingest_audiences")};

using enum When;

// Every node after the ingestion, in the order the graph adds them; the same in every version
// but for where the datasets are read. A get node stands before the create node it mounts, as
// stored rooms have them.
constexpr auto analysis(const Datasets& d) {
    const Mount embeddings = out("ingest_embeddings");
    const Mount overlap = out("compute_overlap");
    const Mount relevant = out("compute_relevant_users");
    const Mount generate = out("generate_audience.json");
    const Mount lal = out("lal_audience.json");
    const Mount audiences_json = out("audiences.json");
    return std::array{
        // Data preparation, always.
        run("compute_relevant_users", Always, {embeddings, d.segments, d.matching, package}),
        run("compute_overlap", Always, {d.matching, d.audiences, package}),
        run("compute_overlap_statistics", Always, {overlap, package, config}),
        run("get_data_attributes", Always, {d.demographics, d.segments, package, config}),
        // The lookalike branch.
        run("prepare_user_data", Lookalike,
            {d.demographics, d.segments, embeddings, relevant, d.matching, overlap, package, config}),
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
            {out("score_users"), d.demographics, d.segments, lal, relevant, overlap, package, config}),
        run("run_create_audience_user_list_lal", Lookalike, {out("create_audience_user_list_lal")}),
        run("get_audience_user_list_for_advertiser_lal", LookalikeDownload,
            {audiences_json, lal, out("create_audience_user_list_lal"), package, config,
             out("compute_overlap", RemarketingOrRuleBased)}),
        // Insights.
        run("compute_insights", Insights, {relevant, overlap, d.matching, d.demographics, d.segments, package, config}),
        // The audience branch.
        parameter("generate_audience.json", Audiences),
        parameter("lal_audience.json", Audiences),
        run("get_audiences_for_advertiser", Audiences, {audiences_json, overlap, config, package}),
        with_entry(run("get_audiences_for_publisher", Audiences, {audiences_json, config, package}), "view.py"),
        run("get_audience_user_list_for_publisher", Audiences,
            {generate, audiences_json, out("create_audience_user_list"), package, config}),
        run("create_audience_user_list", Audiences,
            {overlap, d.matching, d.demographics, d.segments, embeddings, package, generate, relevant, config}),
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
}

template <std::size_t A, std::size_t B>
constexpr std::array<NodeRow, A + B> join(const std::array<NodeRow, A>& a, const std::array<NodeRow, B>& b) {
    std::array<NodeRow, A + B> out{};
    std::ranges::copy(a, out.begin());
    std::ranges::copy(b, out.begin() + A);
    return out;
}

}  // namespace rows

// Versions 2 and later: the embeddings ingested (other datasets are read as validated), then the
// analysis. Both lookalike run-create nodes carry the one script of the plain node.
inline constexpr auto node_table = [] {
    using namespace rows;
    auto analysis_rows = analysis(validated);
    for (NodeRow& row : analysis_rows) {
        if (row.id == "run_create_audience_user_list_lal") row.script = "run_create_audience_user_list";
    }
    return join(std::array{ingest("ingest_embeddings", {out("embeddings"), package, config})}, analysis_rows);
}();

// Versions 0 and 1: every dataset ingested by its own node ("audiences" as validated, after its
// validation check; "matching" after "audiences"), the audiences ingestion report published by a
// copy node, then the analysis.
inline constexpr auto plain_node_table = [] {
    using namespace rows;
    return join(std::array{ingest("ingest_demographics", {out("demographics"), package, config}),
                           ingest("ingest_segments", {out("segments"), package, config}),
                           ingest("ingest_embeddings", {out("embeddings"), package, config}),
                           ingest("ingest_audiences", {{"audiences", "audiences_validation"}, package, config},
                                  "audiences_validation_check"),
                           ingest("ingest_matching", {out("ingest_audiences"), out("matching"), package, config}),
                           copy("ingest_audiences_report", "ingest_audiences", "report.json")},
                analysis(ingested));
}();

// ----- scripts ----------------------------------------------------------------------------------

// Where a version reads the scripts of its container rows: <script>.py under the first of
// `directories` ("scripts/ab_media/v7/") that holds it, a directory listed first taking precedence
// over those after it. The rows named in `own` are looked for in the first directory alone (they
// differ from the scripts of the directories after it).
struct ScriptDirectories {
    std::span<const std::string_view> directories;
    std::span<const std::string_view> own{};
};

// The script of a container row: the directory it is taken from and its bytes; while no listed
// directory holds it, no bytes and the directory it is expected in.
struct Script {
    std::string_view directory;
    std::optional<std::string_view> bytes;

    friend constexpr bool operator==(const Script&, const Script&) = default;
};

}  // namespace vob::ab_media::compiler
