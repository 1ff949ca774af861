// Data labs of compute versions 0 to 12 on the statistics graph: per version the dataset names,
// the rights per dataset, the statistics code and its resources, the configuration file and the
// statistics container, for each combination of provided datasets; and the refusal of a version
// whose enclave resources are not embedded. The resources stand in as their own paths, so the
// rooms are seen whole while the scripts and archives are not embedded.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "support/compiled_room.hpp"
#include "vob/data_lab/versions.hpp"
#include "vob/proto/codec.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/proto/messages/static_content.hpp"

namespace {

using namespace vob;
namespace dr = proto::data_room;
namespace cc = proto::compute_container;
namespace graph = data_lab::graph;
using namespace compiled_room;

// Resource lookup that returns the path it is given, so a compiled room holds each resource's path
// where its content would be, and the tests compare paths such as
// "scripts/data_lab/v3/publisher_data_statistics.py".
std::optional<std::string_view> named(std::string_view path) { return path; }

// The policies of versions 0 to 12, indexed by version; built once on first call.
const graph::StatisticsPolicy& policy_of(unsigned version) {
    static const std::vector<const graph::StatisticsPolicy*> all{
        &data_lab::v0::policy, &data_lab::v1::policy, &data_lab::v2::policy,  &data_lab::v3::policy,
        &data_lab::v4::policy, &data_lab::v5::policy, &data_lab::v6::policy,  &data_lab::v7::policy,
        &data_lab::v8::policy, &data_lab::v9::policy, &data_lab::v10::policy, &data_lab::v11::policy,
        &data_lab::v12::policy};
    // at() throws std::out_of_range for a version above 12 rather than reading past the table.
    return *all.at(version);
}

// Bit flags for the optional datasets, combined with |; the users or matching dataset has no flag
// because every room in the cases has it.
enum Provided : unsigned { NONE = 0, SEGMENTS = 1, DEMOGRAPHICS = 2, EMBEDDINGS = 4, ALL = 7 };

// Offers the datasets whose bits are set: SEGMENTS | DEMOGRAPHICS (3) puts segments in the
// optional list and demographics in the required one.
models::feature::Requirements provides(unsigned datasets) {
    using models::feature::KnownOrUnknownRequirementFlagValue;
    using models::feature::RequirementFlagValue;
    models::feature::Requirements r;
    const auto flag = [](std::string name) {
        return models::feature::RequirementFlag{std::move(name),
                                        KnownOrUnknownRequirementFlagValue::known(RequirementFlagValue::dataset())};
    };
    if (datasets & SEGMENTS) r.optional.push_back(flag("SEGMENTS_DATA"));
    if (datasets & DEMOGRAPHICS) r.required.push_back(flag("DEMOGRAPHICS_DATA"));  // either list counts
    if (datasets & EMBEDDINGS) r.optional.push_back(flag("EMBEDDINGS_DATA"));
    return r;
}

// Fixed compute record for version N. Its name "Lab" is the room description the first test
// expects, its publisher email "pub" is the suffix of the permission element permissions() reads,
// and the two enclave names give the attestation element ids.
template <unsigned N>
data_lab::records::DataLabCompute<N> compute() {
    data_lab::records::DataLabCompute<N> c;
    c.id = "lab";
    c.name = "Lab";
    c.publisher_email = "pub";
    c.num_embeddings = 2;
    c.matching_id_format = models::format_types::v0::FormatType::Email;
    c.authentication_root_certificate_pem = "PEM";
    c.driver_enclave_specification = {"driver", "AA==", 1};  // one empty attestation specification
    c.python_enclave_specification = {"python", "AA==", 2};
    return c;
}

template <unsigned N>
error::Result<dr::DataRoom> compile_as(const graph::StatisticsPolicy& policy, unsigned datasets,
                                       data_lab::FeatureSet features, data_lab::records::DataLabCompute<N> c) {
    // Takes the policy and compute directly, so a test can pass its own resource lookup or a
    // broken record.
    return graph::GraphCode<N>::compile(policy, c, std::move(features), provides(datasets));
}

// Turns a runtime version into the template argument N: the fold runs over every index, and only
// the one equal to `version` calls compile_as; the others yield 0 and leave `out` alone.
template <std::size_t... I>
error::Result<dr::DataRoom> dispatch(unsigned version, const graph::StatisticsPolicy& policy, unsigned datasets,
                                     const data_lab::FeatureSet& features, std::index_sequence<I...>) {
    // Kept when no index matches, that is for a version of 13 or more.
    error::Result<dr::DataRoom> out = error::fail("no such version");
    ((version == I ? (out = compile_as<I>(policy, datasets, features, compute<I>()), 0) : 0), ...);
    return out;
}

// The room of `version` with its resources standing in as their paths.
error::Result<dr::DataRoom> compile(unsigned version, unsigned datasets, data_lab::FeatureSet features = {}) {
    // A copy, so replacing its resource lookup leaves the shared policy of that version unchanged.
    graph::StatisticsPolicy policy = policy_of(version);
    policy.resource = named;
    // 13 indices cover versions 0 to 12, the same versions policy_of's table holds.
    return dispatch(version, policy, datasets, features, std::make_index_sequence<13>{});
}

// The element ids outside the validation nodes, in order.
std::vector<std::string> own_ids(const dr::DataRoom& room) {
    std::vector<std::string> out;
    for (const auto& e : room.initial_configuration->elements) {
        if (e.id.find("_validation") == std::string::npos) out.push_back(e.id);
    }
    return out;
}

std::vector<std::string> permissions(const dr::DataRoom& room) {
    // The rights are read from the publisher's permission element, named after the compute's
    // publisher email.
    const auto* e = element(room, "permission_publisher_pub");
    EXPECT_NE(e, nullptr);
    return permission_names(vob::proto::get<dr::UserPermission>(e->element));
}

std::vector<std::string> mounts(const dr::DataRoom& room) {
    std::vector<std::string> out;
    // Each mount is rendered as "path<-dependency" so a case can list mounts as plain strings.
    for (const auto& m : image(room, "publisher_data_statistics").mount_points) out.push_back(m.path + "<-" + m.dependency);
    return out;
}

using Strings = std::vector<std::string>;

// The five rights on the room itself, which follow all per-dataset rights in every case.
const Strings room_rights{"execute:publisher_data_statistics", "retrieve:publisher_data_statistics", "status", "room",
                          "audit"};

// Joins the lists in the order given, keeping duplicates.
Strings concat(std::initializer_list<Strings> parts) {
    Strings out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One case per band and dataset combination: the room outside the validation nodes.
struct Case {
    // Compute version to compile.
    unsigned version;
    // Provided bits passed to provides().
    unsigned datasets;
    // Element ids outside the validation nodes, in room order.
    Strings ids;
    // Publisher rights, in order.
    Strings rights;
    // Expected text of the data_lab_config static element.
    std::string config;
    // Mounts of the statistics container, as "path<-dependency".
    Strings mounts;
    // Dependencies of the statistics computation, in order.
    Strings dependencies;
};

// Six rights per dataset in versions 0 to 2: leaf, execute, and execute and retrieve on its
// validation check and report.
Strings rights_0_2(const std::string& n) {
    return {"leaf:" + n, "execute:" + n, "execute:" + n + "_validation_check", "retrieve:" + n + "_validation_check",
            "execute:" + n + "_validation_report", "retrieve:" + n + "_validation_report"};
}
// Versions 3 to 6 add execute and retrieve on the validation log, eight per dataset.
Strings rights_3_6(const std::string& n) {
    return concat({rights_0_2(n), {"execute:" + n + "_validation_log", "retrieve:" + n + "_validation_log"}});
}
// Versions 7 to 12 add execute and retrieve on an environment-report node `env`, ten per dataset;
// in the version 7 case the node is the dataset's own, in the version 10 case all datasets share
// shared_env.
Strings rights_7_12(const std::string& n, const std::string& env) {
    return {"leaf:" + n,
            "execute:" + n,
            "execute:" + env,
            "retrieve:" + env,
            "execute:" + n + "_validation_check",
            "retrieve:" + n + "_validation_check",
            "execute:" + n + "_validation_report",
            "retrieve:" + n + "_validation_report",
            "execute:" + n + "_validation_log",
            "retrieve:" + n + "_validation_log"};
}

// One attestation element per enclave specification, named after the specification names "driver"
// and "python".
const Strings attestations{"attestation_specification-driver", "attestation_specification-python"};
// Ids that end every room, after the datasets.
const Strings tail{"publisher_data_statistics_script", "data_lab_config", "publisher_data_statistics",
                   "authentication_method", "permission_publisher_pub"};
const std::string shared_env = "__validation_python_env_env_report";

// Version 0 and 1 rooms have the segments dataset even when NONE is provided. From version 3 on
// the qj_media_dcr archive comes first, config paths end in "/dataset.parquet" and every dataset
// key is listed, null when absent. From version 7 the nodes are named matching, segments,
// demographics and embeddings while the config keys keep their dataset_ names.
const std::vector<Case> cases{
    {0, NONE, concat({attestations, {"dataset_users", "dataset_segments"}, tail}),
     concat({rights_0_2("dataset_users"), rights_0_2("dataset_segments"), room_rights}),
     R"({"dataset_users":{"path":"/input/dataset_users"},"dataset_segments":{"path":"/input/dataset_segments"}})",
     {"publisher_data_statistics.py<-publisher_data_statistics_script", "datalab_config.json<-data_lab_config",
      "dataset_users<-dataset_users_validation", "dataset_segments<-dataset_segments_validation"},
     {"data_lab_config", "publisher_data_statistics_script", "dataset_users_validation", "dataset_segments_validation",
      "dataset_users_validation_check", "dataset_segments_validation_check"}},
    {1, EMBEDDINGS, concat({attestations, {"dataset_users", "dataset_segments", "dataset_embeddings"}, tail}),
     concat({rights_0_2("dataset_users"), rights_0_2("dataset_segments"), rights_0_2("dataset_embeddings"),
             room_rights}),
     R"({"dataset_users":{"path":"/input/dataset_users"},"dataset_segments":{"path":"/input/dataset_segments"},)"
     R"("dataset_embeddings":{"path":"/input/dataset_embeddings"}})",
     {"publisher_data_statistics.py<-publisher_data_statistics_script", "datalab_config.json<-data_lab_config",
      "dataset_users<-dataset_users_validation", "dataset_segments<-dataset_segments_validation",
      "dataset_embeddings<-dataset_embeddings_validation"},
     {"data_lab_config", "publisher_data_statistics_script", "dataset_users_validation", "dataset_segments_validation",
      "dataset_embeddings_validation", "dataset_users_validation_check", "dataset_segments_validation_check",
      "dataset_embeddings_validation_check"}},
    {2, NONE, concat({attestations, {"dataset_users"}, tail}), concat({rights_0_2("dataset_users"), room_rights}),
     R"({"dataset_users":{"path":"/input/dataset_users"}})",
     {"publisher_data_statistics.py<-publisher_data_statistics_script", "datalab_config.json<-data_lab_config",
      "dataset_users<-dataset_users_validation"},
     {"data_lab_config", "publisher_data_statistics_script", "dataset_users_validation",
      "dataset_users_validation_check"}},
    {2, DEMOGRAPHICS, concat({attestations, {"dataset_users", "dataset_demographics"}, tail}),
     concat({rights_0_2("dataset_users"), rights_0_2("dataset_demographics"), room_rights}),
     R"({"dataset_users":{"path":"/input/dataset_users"},"dataset_demographics":{"path":"/input/dataset_demographics"}})",
     {"publisher_data_statistics.py<-publisher_data_statistics_script", "datalab_config.json<-data_lab_config",
      "dataset_users<-dataset_users_validation", "dataset_demographics<-dataset_demographics_validation"},
     {"data_lab_config", "publisher_data_statistics_script", "dataset_users_validation",
      "dataset_demographics_validation", "dataset_users_validation_check", "dataset_demographics_validation_check"}},
    {3, NONE, concat({{"qj_media_dcr"}, attestations, {"dataset_users"}, tail}),
     concat({rights_3_6("dataset_users"), room_rights}),
     R"({"dataset_users":{"path":"/input/dataset_users/dataset.parquet"},"dataset_segments":null,)"
     R"("dataset_demographics":null,"dataset_embeddings":null})",
     {"publisher_data_statistics.py<-publisher_data_statistics_script", "datalab_config.json<-data_lab_config",
      "qj_media_dcr.tar.gz<-qj_media_dcr", "dataset_users<-dataset_users_validation"},
     {"data_lab_config", "publisher_data_statistics_script", "qj_media_dcr", "dataset_users_validation",
      "dataset_users_validation_check"}},
    {6, SEGMENTS | DEMOGRAPHICS,
     concat({{"qj_media_dcr"}, attestations, {"dataset_users", "dataset_segments", "dataset_demographics"}, tail}),
     concat({rights_3_6("dataset_users"), rights_3_6("dataset_segments"), rights_3_6("dataset_demographics"),
             room_rights}),
     R"({"dataset_users":{"path":"/input/dataset_users/dataset.parquet"},)"
     R"("dataset_segments":{"path":"/input/dataset_segments/dataset.parquet"},)"
     R"("dataset_demographics":{"path":"/input/dataset_demographics/dataset.parquet"},"dataset_embeddings":null})",
     {"publisher_data_statistics.py<-publisher_data_statistics_script", "datalab_config.json<-data_lab_config",
      "qj_media_dcr.tar.gz<-qj_media_dcr", "dataset_users<-dataset_users_validation",
      "dataset_segments<-dataset_segments_validation", "dataset_demographics<-dataset_demographics_validation"},
     {"data_lab_config", "publisher_data_statistics_script", "qj_media_dcr", "dataset_users_validation",
      "dataset_segments_validation", "dataset_demographics_validation", "dataset_users_validation_check",
      "dataset_segments_validation_check", "dataset_demographics_validation_check"}},
    {7, NONE, concat({{"qj_media_dcr"}, attestations, {"matching"}, tail}),
     concat({rights_7_12("matching", "matching_validation_env_report"), room_rights}),
     R"({"dataset_users":{"path":"/input/matching/dataset.parquet"},"dataset_segments":null,)"
     R"("dataset_demographics":null,"dataset_embeddings":null})",
     {"publisher_data_statistics.py<-publisher_data_statistics_script", "datalab_config.json<-data_lab_config",
      "qj_media_dcr.tar.gz<-qj_media_dcr", "matching<-matching_validation"},
     {"data_lab_config", "publisher_data_statistics_script", "qj_media_dcr", "matching_validation",
      "matching_validation_check"}},
    {10, ALL, concat({{"qj_media_dcr"}, attestations, {"matching", "segments", "demographics", "embeddings"}, tail}),
     concat({rights_7_12("matching", shared_env), rights_7_12("segments", shared_env),
             rights_7_12("demographics", shared_env), rights_7_12("embeddings", shared_env), room_rights}),
     R"({"dataset_users":{"path":"/input/matching/dataset.parquet"},)"
     R"("dataset_segments":{"path":"/input/segments/dataset.parquet"},)"
     R"("dataset_demographics":{"path":"/input/demographics/dataset.parquet"},)"
     R"("dataset_embeddings":{"path":"/input/embeddings/dataset.parquet"}})",
     {"publisher_data_statistics.py<-publisher_data_statistics_script", "datalab_config.json<-data_lab_config",
      "qj_media_dcr.tar.gz<-qj_media_dcr", "matching<-matching_validation", "segments<-segments_validation",
      "demographics<-demographics_validation", "embeddings<-embeddings_validation"},
     {"data_lab_config", "publisher_data_statistics_script", "qj_media_dcr", "matching_validation",
      "segments_validation", "demographics_validation", "embeddings_validation", "matching_validation_check",
      "segments_validation_check", "demographics_validation_check", "embeddings_validation_check"}},
};

TEST(DataLabGraphByVersion, RoomsByVersionAndDatasets) {
    for (const Case& c : cases) {
        // The trace names version and dataset bits, since several cases share a version.
        SCOPED_TRACE("v" + std::to_string(c.version) + " datasets " + std::to_string(c.datasets));
        auto room = compile(c.version, c.datasets);
        // ASSERT leaves the whole test on failure, so a room that fails to compile skips the cases
        // after it.
        ASSERT_TRUE(room) << room.error().message;
        EXPECT_EQ(own_ids(*room), c.ids);
        EXPECT_EQ(permissions(*room), c.rights);
        EXPECT_EQ(static_text(*room, "data_lab_config"), c.config);
        EXPECT_EQ(mounts(*room), c.mounts);
        EXPECT_EQ(branch(*room, "publisher_data_statistics").dependencies, c.dependencies);
        // The statistics command is the same in every version.
        EXPECT_EQ(image(*room, "publisher_data_statistics").command,
                  (Strings{"python3", "/input/publisher_data_statistics.py"}));
        EXPECT_EQ(room->description, "Lab");
    }
}

// Every version of a band builds the same room shape: the number of rights with matching only
// and with all four datasets.
TEST(DataLabGraphByVersion, RightsCountsOfEveryVersion) {
    // Each count is rights per dataset times datasets plus the five room rights: versions 0 and 1
    // always have users and segments, 2 × 6 + 5 = 17, and with all four datasets 4 × 6 + 5 = 29;
    // version 2 gives 6 + 5 = 11; versions 3 to 6 give 8 + 5 = 13 and 37; versions 7 to 12 give 10
    // + 5 = 15 and 45.
    const std::vector<std::tuple<unsigned, unsigned, std::size_t, std::size_t>> counts{
        // versions from, to; rights with no optional dataset; with all of them
        {0, 1, 17, 29}, {2, 2, 11, 29}, {3, 6, 13, 37}, {7, 12, 15, 45}};
    for (const auto& [from, to, fewest, most] : counts) {
        for (unsigned v = from; v <= to; ++v) {
            SCOPED_TRACE("v" + std::to_string(v));
            auto none = compile(v, NONE);
            auto all = compile(v, ALL);
            // Both rooms must compile before their rights are counted.
            ASSERT_TRUE(none && all);
            EXPECT_EQ(permissions(*none).size(), fewest);
            EXPECT_EQ(permissions(*all).size(), most);
        }
    }
}

// The resources each version carries: its statistics script and package archive, where a media
// room's package is shared, that room's build.
TEST(DataLabGraphByVersion, StatisticsCodeOfEveryVersion) {
    // Resource paths of one version; no package means the room has no qj_media_dcr element at all.
    struct Row {
        unsigned version;
        std::string script;
        std::optional<std::string> package;
    };
    // Versions share scripts: a covers versions 3 and 4, b 5 to 10, c 11 and 12.
    const std::string a = "scripts/data_lab/v3/publisher_data_statistics.py";
    const std::string b = "scripts/data_lab/v5/publisher_data_statistics.py";
    const std::string c = "scripts/data_lab/v11/publisher_data_statistics.py";
    // Version 5's package comes from media_insights v4, versions 6 to 10 use media_insights v5,
    // and 11 and 12 use ab_media v7.
    const std::string mi5 = "scripts/media_insights/v5/qj_media_dcr.tar.gz";
    const std::string ab7 = "scripts/ab_media/v7/qj_media_dcr.tar.gz";
    const std::vector<Row> rows{
        {0, "scripts/data_lab/v0/publisher_data_statistics.py", std::nullopt},
        {1, "scripts/data_lab/v1/publisher_data_statistics.py", std::nullopt},
        {2, "scripts/data_lab/v2/publisher_data_statistics.py", std::nullopt},
        {3, a, "scripts/data_lab/v3/qj_media_dcr.tar.gz"},
        {4, a, "scripts/data_lab/v3/qj_media_dcr.tar.gz"},
        {5, b, "scripts/media_insights/v4/qj_media_dcr.tar.gz"},
        {6, b, mi5}, {7, b, mi5}, {8, b, mi5}, {9, b, mi5}, {10, b, mi5},
        {11, c, ab7}, {12, c, ab7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("v" + std::to_string(row.version));
        auto room = compile(row.version, ALL);
        ASSERT_TRUE(room);
        EXPECT_EQ(static_text(*room, "publisher_data_statistics_script"), row.script);
        // The static element holds the archive's path because the resource lookup returns paths.
        if (row.package) EXPECT_EQ(static_text(*room, "qj_media_dcr"), *row.package);
        else EXPECT_EQ(element(*room, "qj_media_dcr"), nullptr);
    }
}

// The users dataset's unique keys: each column by itself in version 0, the pair afterwards; the
// embeddings dataset's "scope" may be null in every version up to 12.
TEST(DataLabGraphByVersion, DatasetRules) {
    // Compiles with all datasets and returns a node's static text; on failure the empty text makes
    // the find below miss, so the check fails as well.
    const auto rules = [](unsigned version, std::string_view node) {
        auto room = compile(version, ALL);
        EXPECT_TRUE(room);
        return room ? static_text(*room, node) : std::string();
    };
    // Column indices of the unique keys as they appear in the rule JSON: two keys of one column
    // each, or one key of two columns.
    const std::string each = R"("uniqueKeys":[{"columns":[0]},{"columns":[1]}])";
    const std::string pair = R"("uniqueKeys":[{"columns":[0,1]}])";
    EXPECT_NE(rules(0, "dataset_users_validation_config").find(each), std::string::npos);
    for (unsigned v : {1u, 2u, 3u}) {
        EXPECT_NE(rules(v, "dataset_users_validation_config").find(pair), std::string::npos) << v;
    }
    // From version 7 the users validation config is named after the matching node.
    EXPECT_NE(rules(7, "matching_validation_config").find(pair), std::string::npos);
    // The embeddings node is dataset_embeddings in version 0 and embeddings in version 12.
    for (auto [v, node] : {std::pair{0u, "dataset_embeddings_validation_config"},
                           std::pair{12u, "embeddings_validation_config"}}) {
        const std::string text = rules(v, node);
        const auto scope = text.find("\"scope\"");
        ASSERT_NE(scope, std::string::npos) << v;
        // The search starts at "scope", so an allowNull of true on a column before it does not
        // count.
        EXPECT_NE(text.find("\"allowNull\":true", scope), std::string::npos) << v;
    }
}

// Features reach the validation only from the version that reads them: forced Spark from 4 on,
// dropping invalid rows from 7 on (never for embeddings).
TEST(DataLabGraphByVersion, FeaturesReachTheValidation) {
    // Reports whether "--force-spark" is one of the arguments of the node's container command.
    const auto command = [](unsigned version, std::string_view node, data_lab::FeatureSet features) {
        auto room = compile(version, ALL, std::move(features));
        EXPECT_TRUE(room);
        Strings line = image(*room, std::string(node)).command;
        return std::find(line.begin(), line.end(), "--force-spark") != line.end();
    };
    // Version 3 ignores forced Spark even when the feature is given.
    EXPECT_FALSE(command(3, "dataset_users_validation", {"FORCE_SPARK_VALIDATION"}));
    EXPECT_TRUE(command(4, "dataset_users_validation", {"FORCE_SPARK_VALIDATION"}));
    // Forced Spark reaches the embeddings validation too, unlike dropping rows.
    EXPECT_TRUE(command(6, "dataset_embeddings_validation", {"FORCE_SPARK_VALIDATION"}));
    // Feature names are matched case-sensitively: the lowercase name has no effect.
    EXPECT_FALSE(command(6, "dataset_users_validation", {"force_spark_validation"}));

    // Compiles with both features on and returns a validation node's argument text.
    const auto args = [](unsigned version, std::string_view node) {
        auto room = compile(version, ALL, {"DROP_INVALID_ROWS", "FORCE_SPARK_VALIDATION"});
        EXPECT_TRUE(room);
        return static_text(*room, node);
    };
    EXPECT_NE(args(7, "matching_validation_args").find("\"should_drop_invalid_rows\":true"), std::string::npos);
    EXPECT_NE(args(12, "segments_validation_args").find("\"should_drop_invalid_rows\":true"), std::string::npos);
    // Embeddings never drop invalid rows, even with the feature on.
    EXPECT_NE(args(12, "embeddings_validation_args").find("\"should_drop_invalid_rows\":false"), std::string::npos);
}

// A version whose resources are not embedded is refused naming the first one missing, but only
// once every other check has passed.
TEST(DataLabGraphByVersion, MissingResourcesAreRefusedLast) {
    // A copy of version 3's policy whose lookup fails only for ".tar.gz" paths, so only the
    // package archive counts as missing while the script is still found.
    graph::StatisticsPolicy policy = data_lab::v3::policy;
    policy.resource = [](std::string_view path) -> std::optional<std::string_view> {
        if (path.ends_with(".tar.gz")) return std::nullopt;
        return path;
    };
    auto refused = compile_as<3>(policy, ALL, {}, compute<3>());
    ASSERT_FALSE(refused);
    // The refusal names the version and the path of the resource it could not find.
    EXPECT_EQ(refused.error().message,
              "Data-lab compute version v3 cannot be compiled yet: its enclave resource "
              "scripts/data_lab/v3/qj_media_dcr.tar.gz is not embedded");

    auto bad = compute<3>();
    // "!" is not valid base64, so decoding this specification fails.
    bad.python_enclave_specification.attestation_proto_base64 = "!";
    auto first = compile_as<3>(policy, ALL, {}, bad);
    ASSERT_FALSE(first);
    // With the resource also missing, the decode error is reported instead, which shows the
    // resource check runs after the others.
    EXPECT_TRUE(first.error().message.starts_with("Failed to decode attestation specification: "));
}

}  // namespace
