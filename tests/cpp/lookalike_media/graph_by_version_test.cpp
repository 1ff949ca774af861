// Lookalike-media room versions 0 to 2 and compute version 0 on the shared graph: the elements in
// order, the permissions of every role over the switches, the differences between the versions,
// the container settings, and the refusal of a room whose enclave resources are not embedded.
// The resources are stood in for by their names, so the graph is seen whole whatever the package
// archives and scripts of these versions hold.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/compiled_room.hpp"
#include "vob/lookalike_media/versions.hpp"
#include "vob/proto/codec.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/proto/messages/static_content.hpp"

namespace {

using namespace vob;
namespace dr = proto::data_room;
namespace cc = proto::compute_container;
namespace graph = lookalike_media::graph;
namespace records = lookalike_media::records;
using namespace compiled_room;

// Every resource stands in as its node's name.
std::optional<std::string_view> named(std::string_view node) { return node; }

// Replaces the resource lookup so that each looked-up node yields its own name as content. The
// graph then compiles whatever the version's scripts and archives hold, and static texts show
// which name was looked up.
graph::GraphPolicy with_named_resources(graph::GraphPolicy p) {
    p.resource = named;
    return p;
}

// The versions of this test: room versions 0 to 2, then compute version 0 (index 3).
enum Version : unsigned { ROOM0, ROOM1, ROOM2, COMPUTE0 };
// Any value other than the three named ones is labelled "room v2", matching how policy_of and
// compile_with send any other value to the compute branch.
const char* label(unsigned v) { return v == COMPUTE0 ? "compute v0" : v == ROOM0 ? "room v0" : v == ROOM1 ? "room v1" : "room v2"; }

template <class T>
void fill(T& r) {
    // These fixed values are what later tests compare: the id and name "room" / "Room", main
    // publisher "pub" and main advertiser "adv". The main emails are never overwritten by apply,
    // so emptying or changing a role list makes them unlisted.
    r.id = "room";
    r.name = "Room";
    r.main_publisher_email = "pub";
    r.main_advertiser_email = "adv";
    r.publisher_emails = {"pub"};
    r.advertiser_emails = {"adv"};
    r.observer_emails = {"obs"};
    r.agency_emails = {"agy"};
    r.matching_id_format = models::format_types::v0::FormatType::Email;
    r.authentication_root_certificate_pem = "PEM";
    r.driver_enclave_specification = {"driver", "AA==", 1};  // one empty attestation specification
    r.python_enclave_specification = {"python", "AA==", 2};
}

// What a room or computation may be given besides the sample: the two switches (features of a
// computation), further features, the matching-id hashing, the users and the enclaves.
struct Input {
    // The defaults list exactly the users fill sets as main publisher and advertiser, so Input{}
    // compiles. Designated initializers must name fields in this declaration order.
    bool audit = false;
    bool dev = false;
    std::vector<std::string> features{};
    bool hashed = false;
    std::vector<std::string> advertisers{"adv"};
    std::vector<std::string> publishers{"pub"};
    std::vector<std::string> observers{"obs"};
    std::vector<std::string> agency{"agy"};
    std::string driver_attestation = "AA==";
    bool download_and_overlap = false;  // the four switches no operation reads
};

template <class T>
void apply(T& r, const Input& in) {
    fill(r);
    // Hashing is only ever switched on here; without it the format stays as fill leaves it, with
    // no hashing set.
    if (in.hashed) r.hash_matching_id_with = models::format_types::v0::HashingAlgorithm::Sha256Hex;
    // The role lists replace fill's lists after fill has run, so empty lists reach the compiler as
    // given.
    r.advertiser_emails = in.advertisers;
    r.publisher_emails = in.publishers;
    r.observer_emails = in.observers;
    r.agency_emails = in.agency;
    r.driver_enclave_specification.attestation_proto_base64 = in.driver_attestation;
}

// Legacy room versions carry the switches as boolean fields of the record, and the four download
// and overlap switches all follow the single download_and_overlap input.
template <unsigned N>
error::Result<dr::DataRoom> compile_room(const Input& in, graph::GraphPolicy policy) {
    records::LookalikeMediaDataRoomLegacy<N> r;
    apply(r, in);
    r.enable_audit_log_retrieval = in.audit;
    r.enable_dev_computations = in.dev;
    r.enable_download_by_publisher = r.enable_download_by_advertiser = r.enable_download_by_agency =
        r.enable_overlap_insights = in.download_and_overlap;
    return graph::RoomGraphCode<N>::compile(policy, r);
}

// The compute version takes the switches as feature strings instead, so audit and dev are appended
// to the given features. The rate limit of 3 per 60 seconds is always set, but a later test shows
// it is applied only with its exact feature.
error::Result<dr::DataRoom> compile_compute(const Input& in, graph::GraphPolicy policy) {
    records::LookalikeMediaDcrCompute<0> c;
    apply(c, in);
    c.rate_limit_publish_data_window_seconds = 60;
    c.rate_limit_publish_data_num_per_window = 3;
    std::vector<std::string> features = in.features;
    if (in.audit) features.emplace_back("ENABLE_AUDIT_LOG_RETRIEVAL");
    if (in.dev) features.emplace_back("ENABLE_DEV_COMPUTATIONS");
    return graph::GraphCode<0>::compile(policy, c, features, {});
}

// The version's own policy, with the resource lookups of its package, scripts and views;
// everything past ROOM2 uses the compute policy.
graph::GraphPolicy policy_of(unsigned v) {
    switch (v) {
        case ROOM0: return lookalike_media::v0::policy;
        case ROOM1: return lookalike_media::v1::policy;
        case ROOM2: return lookalike_media::v2::policy;
        default: return lookalike_media::v3::compute::v0::policy;
    }
}

// Dispatches to the matching record type; the policy is passed in so that tests can swap its
// resource lookup.
error::Result<dr::DataRoom> compile_with(unsigned v, const Input& in, graph::GraphPolicy policy) {
    switch (v) {
        case ROOM0: return compile_room<0>(in, policy);
        case ROOM1: return compile_room<1>(in, policy);
        case ROOM2: return compile_room<2>(in, policy);
        default: return compile_compute(in, policy);
    }
}

// Holds the compile result. elements() dereferences room and its initial configuration, so it may
// be called only after room is checked to hold a value. The conversion lets a Compiled be passed
// wherever a const DataRoom& is expected.
struct Compiled {
    error::Result<dr::DataRoom> room;
    const std::vector<dr::ConfigurationElement>& elements() const { return room->initial_configuration->elements; }
    operator const dr::DataRoom&() const { return *room; }
};

// Every compile through this helper uses named resources, so the result does not depend on what
// the embedded resources contain.
Compiled compile(unsigned v, const Input& in = {}) { return {compile_with(v, in, with_named_resources(policy_of(v)))}; }

// Maps each user-permission element's id to its permission names, and checks that each one refers
// to the one authentication method. A map keeps one row per id, so a user listed twice appears
// once here.
std::map<std::string, std::vector<std::string>> permissions(const Compiled& c) {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& e : c.elements()) {
        if (const auto* user = vob::proto::get_if<dr::UserPermission>(&e.element)) {
            EXPECT_EQ(user->authentication_method_id, "authentication_method");
            out[e.id] = compiled_room::permission_names(*user);
        }
    }
    return out;
}

// The comma fold appends the parts in argument order; each part is taken by value.
template <class... Parts>
std::vector<std::string> join(Parts... parts) {
    std::vector<std::string> out;
    (out.insert(out.end(), parts.begin(), parts.end()), ...);
    return out;
}

// A node run by a script is preceded by that script's element, named node + "_script.py".
std::vector<std::string> pair(std::string_view node) { return {std::string(node) + "_script.py", std::string(node)}; }

// The elements every version starts with: the two attestation specifications, the audience leaf
// and its validation, the other dataset leaves and the three ingestions.
const std::vector<std::string> head{"attestation_specification-driver", "attestation_specification-python", "audiences",
                                    "__validation_script", "__validation_check", "audiences_validation_config",
                                    "audiences_validation", "audiences_validation_report", "audiences_validation_check",
                                    "matching", "segments", "demographics", "embeddings", "activated_audiences.json",
                                    "ingest_demographics_script", "ingest_demographics", "ingest_segments_script",
                                    "ingest_segments", "ingest_embeddings_script", "ingest_embeddings"};
// matching_info is the matching ingestion of room versions 0 and 1; audiences_and_matching
// replaces it from room version 2 on, adding the audience ingestion and its report.
const std::vector<std::string> matching_info{"ingest_matching_info_script", "ingest_matching_info"};
const std::vector<std::string> audiences_and_matching{"ingest_audiences_script", "ingest_audiences", "ingest_matching_script",
                                                      "ingest_matching", "ingest_audiences_report"};
// The shared end: the package and empty config, the compute nodes with their scripts, and finally
// the authentication method and one permission per user of the default Input, in advertiser,
// publisher, observer, agency order.
const std::vector<std::string> tail = join(
    std::vector<std::string>{"qj_media_dcr", "media_data_room_config.json"}, pair("compute_relevant_users"),
    pair("overlap_basic"), pair("consentless_overlap_insights"), pair("score_users"), pair("create_activated_audiences"),
    std::vector<std::string>{"get_lookalike_audience_script.py", "requested_audience.json", "get_lookalike_audience"},
    pair("modelled_audience_insights"), pair("modelled_audience_insights_view"), pair("view_activated_audiences"),
    pair("view_published_activated_audiences"), pair("compute_audience_sizes"),
    std::vector<std::string>{"authentication_method", "permission_advertiser_adv", "permission_publisher_pub",
                             "permission_observer_obs", "permission_agency_agy"});

TEST(LookalikeMediaGraphByVersion, ElementsInOrder) {
    // early applies to room versions 0 and 1, late to room version 2 and compute version 0.
    const std::vector<std::string> early = join(head, matching_info, tail);
    const std::vector<std::string> late = join(head, audiences_and_matching, tail);
    for (unsigned v : {ROOM0, ROOM1, ROOM2, COMPUTE0}) {
        // Switches, hashing and the features of later compute versions add no element.
        for (const Input& in : {Input{}, Input{.audit = true, .dev = true, .features = {"ENABLE_DEBUG_MODE",
                                                                                         "ENABLE_MODEL_PERFORMANCE_EVALUATION",
                                                                                         "GENERATE_INSIGHTS_COMPUTATION"},
                                              .hashed = true}}) {
            // Each version is compiled twice, once bare and once with every switch, hashing and
            // extra features, and both must give the same element list.
            const Compiled c = compile(v, in);
            ASSERT_TRUE(c.room) << label(v) << ": " << c.room.error().message;
            EXPECT_EQ(ids(c), v <= ROOM1 ? early : late) << label(v);
            EXPECT_EQ(c.room->id, "room");
            EXPECT_EQ(c.room->name, "Room");
            EXPECT_EQ(c.room->description, "Room");
            // Each version uses the approval policy of the affected data owners as its governance.
            EXPECT_TRUE(std::holds_alternative<dr::AffectedDataOwnersApprovePolicy>(c.room->governance_protocol->policy));
        }
    }
}

// The permission table of each version: the rows every version has, with room version 0's grants
// on the audience sizes and the activated audiences, and the report rows of the versions that
// ingest the audiences on their own.
std::map<std::string, std::vector<std::string>> expected_permissions(unsigned v, bool audit, bool dev) {
    // early holds only for room version 0, and report holds for room version 2 and compute version
    // 0, since COMPUTE0 is above ROOM2. With no switches, room version 0 gives advertiser 15,
    // publisher 5 + 3 * 2 + 4 = 15, observer 4 and agency 11 rows.
    const bool early = v == ROOM0;
    const bool report = v >= ROOM2;
    std::vector<std::string> a{"room", "datasets", "status", "execute:consentless_overlap_insights",
                               "retrieve:consentless_overlap_insights", "execute:compute_audience_sizes",
                               "retrieve:compute_audience_sizes", "execute:modelled_audience_insights",
                               "retrieve:modelled_audience_insights", "execute:view_activated_audiences",
                               "retrieve:view_activated_audiences", "leaf:activated_audiences.json", "leaf:audiences",
                               "execute:audiences_validation_report", "retrieve:audiences_validation_report"};
    std::vector<std::string> p{"room", "datasets", "status", "execute:consentless_overlap_insights",
                               "retrieve:consentless_overlap_insights"};
    // From room version 1 on, publisher and observer may run the audience sizes but not retrieve
    // them.
    if (!early) p.push_back("execute:compute_audience_sizes");
    for (std::string_view node : {"modelled_audience_insights_view", "get_lookalike_audience",
                                  "view_published_activated_audiences"}) {
        p.push_back("execute:" + std::string(node));
        p.push_back("retrieve:" + std::string(node));
    }
    for (std::string_view leaf : {"matching", "segments", "demographics", "embeddings"}) p.push_back("leaf:" + std::string(leaf));
    std::vector<std::string> o{"room", "datasets", "execute:consentless_overlap_insights",
                               "retrieve:consentless_overlap_insights"};
    if (!early) o.push_back("execute:compute_audience_sizes");
    std::vector<std::string> g{"room", "datasets", "status", "execute:consentless_overlap_insights",
                               "retrieve:consentless_overlap_insights", "execute:compute_audience_sizes",
                               "retrieve:compute_audience_sizes", "execute:modelled_audience_insights",
                               "retrieve:modelled_audience_insights", "execute:view_activated_audiences",
                               "retrieve:view_activated_audiences"};
    // The agency reads the activated-audiences leaf only from room version 1 on.
    if (!early) g.push_back("leaf:activated_audiences.json");
    // The report rows go to advertiser and agency only, which lifts their counts from 15 and 12 to
    // 17 and 14.
    if (report) {
        for (auto* list : {&a, &g}) {
            list->push_back("execute:ingest_audiences_report");
            list->push_back("retrieve:ingest_audiences_report");
        }
    }
    // Audit adds one row to every role, and the development row goes to the publisher only.
    if (audit) {
        for (auto* list : {&a, &p, &o, &g}) list->push_back("audit");
    }
    if (dev) p.push_back("development");
    return {{"permission_advertiser_adv", a}, {"permission_publisher_pub", p}, {"permission_observer_obs", o},
            {"permission_agency_agy", g}};
}

// The counts restate the table independently. Each bool adds 0 or 1, so the publisher grows by up
// to two and the others by at most one.
TEST(LookalikeMediaGraphByVersion, PermissionsPerRole) {
    struct Case {
        unsigned version;
        std::array<std::size_t, 4> sizes;  // advertiser, publisher, observer, agency without switches
    };
    const Case cases[] = {{ROOM0, {15, 15, 4, 11}}, {ROOM1, {15, 16, 5, 12}}, {ROOM2, {17, 16, 5, 14}}, {COMPUTE0, {17, 16, 5, 14}}};
    for (const Case& k : cases) {
        for (bool audit : {false, true}) {
            for (bool dev : {false, true}) {
                // Every version is compiled with all four audit/dev combinations, so each switch
                // is checked alone and together.
                const Compiled c = compile(k.version, {.audit = audit, .dev = dev});
                ASSERT_TRUE(c.room) << c.room.error().message;
                const auto got = permissions(c);
                EXPECT_EQ(got, expected_permissions(k.version, audit, dev)) << label(k.version) << audit << dev;
                EXPECT_EQ(got.at("permission_advertiser_adv").size(), k.sizes[0] + audit);
                EXPECT_EQ(got.at("permission_publisher_pub").size(), k.sizes[1] + audit + dev);
                EXPECT_EQ(got.at("permission_observer_obs").size(), k.sizes[2] + audit);
                EXPECT_EQ(got.at("permission_agency_agy").size(), k.sizes[3] + audit);
            }
        }
    }
}

// The version differences, node by node: package mount, matching ingestion and what reads it.
TEST(LookalikeMediaGraphByVersion, VersionDifferences) {
    // One node of one version: its mounts as "file<-source" or as a bare element id, and its
    // dependency list. An empty dependency list means that row does not check dependencies.
    struct Row {
        std::string node;
        unsigned version;
        std::vector<std::string> mounts;
        std::vector<std::string> dependencies;
    };
    // The package archive mounted by each version: room version 0 takes 0.1.0, version 1 takes
    // 0.2.0, and room version 2 and compute version 0 take 0.3.0.
    const std::string p0 = "qj_media_dcr-0.1.0.tar.gz<-qj_media_dcr";
    const std::string p1 = "qj_media_dcr-0.2.0.tar.gz<-qj_media_dcr";
    const std::string p3 = "qj_media_dcr-0.3.0.tar.gz<-qj_media_dcr";
    const std::vector<Row> rows{
        {"ingest_segments", ROOM0, {"ingest.py<-ingest_segments_script", "segments", p0},
         {"ingest_segments_script", "segments", "qj_media_dcr"}},
        {"ingest_segments", ROOM1, {"ingest.py<-ingest_segments_script", "segments", p1}, {}},
        {"ingest_segments", COMPUTE0, {"ingest.py<-ingest_segments_script", "segments", p3}, {}},
        // "matching" stands twice among the dependencies: mounted, then listed again.
        {"ingest_matching_info", ROOM0,
         {"ingest.py<-ingest_matching_info_script", "audiences<-audiences_validation", "matching", p0},
         {"ingest_matching_info_script", "audiences_validation", "matching", "qj_media_dcr", "audiences_validation_check",
          "matching"}},
        {"ingest_matching_info", ROOM1,
         {"ingest.py<-ingest_matching_info_script", "audiences<-audiences_validation", "matching", p1}, {}},
        {"ingest_audiences", ROOM2, {"ingest.py<-ingest_audiences_script", "audiences<-audiences_validation", p3},
         {"ingest_audiences_script", "audiences_validation", "qj_media_dcr", "audiences_validation_check"}},
        {"ingest_matching", COMPUTE0, {"ingest.py<-ingest_matching_script", "ingest_audiences", "matching", p3},
         {"ingest_matching_script", "ingest_audiences", "matching", "qj_media_dcr"}},
        {"overlap_basic", ROOM1, {"run.py<-overlap_basic_script.py", "ingest_matching_info", "compute_relevant_users", p1}, {}},
        {"overlap_basic", ROOM2,
         {"run.py<-overlap_basic_script.py", "ingest_matching", "ingest_audiences", "compute_relevant_users", p3}, {}},
        {"consentless_overlap_insights", ROOM0,
         {"run.py<-consentless_overlap_insights_script.py", "compute_relevant_users", "ingest_matching_info",
          "ingest_demographics", "ingest_segments", p0},
         {}},
        {"consentless_overlap_insights", COMPUTE0,
         {"run.py<-consentless_overlap_insights_script.py", "compute_relevant_users", "ingest_audiences", "ingest_matching",
          "ingest_demographics", "ingest_segments", p3},
         {}},
        {"score_users", ROOM0,
         {"run.py<-score_users_script.py", "ingest_demographics", "ingest_segments", "ingest_embeddings",
          "compute_relevant_users", "ingest_matching_info", "overlap_basic", p0},
         {}},
        {"score_users", ROOM2,
         {"run.py<-score_users_script.py", "ingest_demographics", "ingest_segments", "ingest_embeddings",
          "compute_relevant_users", "ingest_matching", "overlap_basic", p3},
         {}},
        {"get_lookalike_audience", ROOM1,
         {"run.py<-get_lookalike_audience_script.py", "activated_audiences.json", "requested_audience.json",
          "create_activated_audiences", p1},
         {}},
        {"modelled_audience_insights_view", COMPUTE0,
         {"run.py<-modelled_audience_insights_view_script.py", "modelled_audience_insights", "activated_audiences.json"},
         {}},
        {"view_published_activated_audiences", ROOM0,
         {"view.py<-view_published_activated_audiences_script.py", "activated_audiences.json"},
         {"view_published_activated_audiences_script.py", "activated_audiences.json"}},
    };
    // Each row compiles its version with default input and compares the mounts in order.
    for (const Row& row : rows) {
        const Compiled c = compile(row.version);
        ASSERT_TRUE(c.room) << c.room.error().message;
        EXPECT_EQ(mounts(c, row.node), row.mounts) << row.node << " " << label(row.version);
        // Only rows that list dependencies compare them, and the comparison is exact, repeats
        // included.
        if (!row.dependencies.empty()) {
            EXPECT_EQ(branch(c, row.node).dependencies, row.dependencies) << row.node << " " << label(row.version);
        }
    }
}

TEST(LookalikeMediaGraphByVersion, ContainersAndStaticNodes) {
    // Memory hints on the heavier containers only; no container keeps its logs but the report copy.
    const std::map<std::string, bool> hints{
        {"ingest_demographics", true},          {"ingest_matching", true},
        {"ingest_audiences", true},             {"compute_relevant_users", true},
        {"overlap_basic", true},                {"consentless_overlap_insights", true},
        {"score_users", false},                 {"create_activated_audiences", false},
        {"get_lookalike_audience", false},      {"modelled_audience_insights", true},
        {"modelled_audience_insights_view", false}, {"view_activated_audiences", false},
        {"view_published_activated_audiences", false}, {"compute_audience_sizes", false}};
    // Only the two late versions are checked, since ingest_audiences and its report exist only
    // there. Debug mode is asked for as a feature, yet every Python container still keeps no logs.
    for (unsigned v : {ROOM2, COMPUTE0}) {
        const Compiled c = compile(v, {.features = {"ENABLE_DEBUG_MODE"}});
        ASSERT_TRUE(c.room) << c.room.error().message;
        for (const auto& [id, hinted] : hints) {
            const cc::StaticImage i = image(c, id);
            EXPECT_EQ(i.minimum_container_memory_size.has_value(), hinted) << id;
            EXPECT_EQ(i.extra_chunk_cache_size_to_available_memory_ratio.has_value(), hinted) << id;
            if (hinted) {
                // Every hinted container gets the same minimum memory size.
                EXPECT_EQ(*i.minimum_container_memory_size, 2147483648u) << id;
            }
            EXPECT_FALSE(i.enable_logs_on_error) << id;
            EXPECT_FALSE(i.enable_logs_on_success) << id;
            EXPECT_EQ(i.command.front(), "python3");
            // Every Python container runs under the Python attestation specification and protocol
            // version 2.
            EXPECT_EQ(branch(c, id).attestation_specification_id, "attestation_specification-python");
            EXPECT_EQ(branch(c, id).protocol->version, 2u);
        }
        // The report node only copies its upstream report.json to its output, and it is the one
        // container that keeps logs on error and on success.
        const cc::StaticImage report = image(c, "ingest_audiences_report");
        EXPECT_EQ(report.command, (std::vector<std::string>{"cp", "/input/upstream/report.json", "/output/report.json"}));
        EXPECT_TRUE(report.enable_logs_on_error && report.enable_logs_on_success);
        EXPECT_FALSE(report.minimum_container_memory_size);
        EXPECT_EQ(image(c, "view_published_activated_audiences").command,
                  (std::vector<std::string>{"python3", "/input/view.py"}));
        EXPECT_EQ(image(c, "ingest_audiences").command, (std::vector<std::string>{"python3", "/input/ingest.py"}));

        // The empty configuration, mounted by no container; every resource as the version has it.
        EXPECT_EQ(static_text(c, "media_data_room_config.json"), "{}");
        // The empty config is a static node under the driver specification. The loop below checks
        // that no branch lists it as a dependency.
        EXPECT_EQ(branch(c, "media_data_room_config.json").attestation_specification_id, "attestation_specification-driver");
        for (const auto& e : c.elements()) {
            if (const auto* n = vob::proto::get_if<dr::ComputeNode>(&e.element)) {
                if (const auto* b = vob::proto::get_if<dr::ComputeNodeBranch>(&n->node)) {
                    EXPECT_EQ(std::ranges::count(b->dependencies, "media_data_room_config.json"), 0) << e.id;
                }
            }
        }
        // With named resources the static text shows which name was looked up: the package by its
        // own id, but the script elements by their node's name without "_script" or ".py".
        EXPECT_EQ(static_text(c, "qj_media_dcr"), "qj_media_dcr");
        EXPECT_EQ(static_text(c, "ingest_audiences_script"), "ingest_audiences");
        EXPECT_EQ(static_text(c, "score_users_script.py"), "score_users");
        // requested_audience.json is a parameter node, built with true.
        EXPECT_EQ(proto::get<dr::ComputeNode>(element(c, "requested_audience.json")->element).node, (dr::ComputeNode::Node{dr::ComputeNodeParameter{true}}));
    }
}

TEST(LookalikeMediaGraphByVersion, ValidationOfTheAudiences) {
    struct Case {
        unsigned version;
        bool hashed;
        std::string format;
        std::string table;
    };
    // The uniqueness rule over the first two columns appears only in the validation config of room
    // versions 0 and 1; later versions have an empty table section.
    const std::string unique = R"("table":{"uniqueness":{"uniqueKeys":[{"columns":[0,1]}]}})";
    const Case cases[] = {{ROOM0, false, "EMAIL", unique},
                          {ROOM1, true, "HASH_SHA256_HEX", unique},
                          {ROOM2, false, "EMAIL", R"("table":{})"},
                          {COMPUTE0, true, "HASH_SHA256_HEX", R"("table":{})"}};
    // Hashing switches the matching id's format type from EMAIL to HASH_SHA256_HEX in every
    // version, and null stays disallowed.
    for (const Case& k : cases) {
        const Compiled c = compile(k.version, {.hashed = k.hashed});
        ASSERT_TRUE(c.room) << c.room.error().message;
        const std::string config = static_text(c, "audiences_validation_config");
        EXPECT_NE(config.find(R"({"name":"matching_id","formatType":")" + k.format + R"(","allowNull":false})"),
                  std::string::npos)
            << label(k.version) << config;
        // Both checks search the whole config text, so they hold wherever the fragment sits.
        EXPECT_NE(config.find(k.table), std::string::npos) << label(k.version) << config;
    }
}

TEST(LookalikeMediaGraphByVersion, RateLimitsOnlyForComputeVersion0WithItsFeature) {
    // Only these dataset leaves can be rate limited; every other compute node must have none.
    const std::vector<std::string> leaves{"audiences", "matching", "segments", "demographics", "embeddings",
                                          "activated_audiences.json"};
    struct Case {
        unsigned version;
        std::vector<std::string> features;
        bool limited;
    };
    // Only the exact feature name turns the limit on: the lowercase form and the one with a
    // trailing space do not, and room version 2 has no such feature at all.
    const Case cases[] = {{COMPUTE0, {"ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET"}, true},
                          {COMPUTE0, {"enable_rate_limiting_on_publish_dataset", "ENABLE_RATE_LIMITING_ON_PUBLISH_DATASET "}, false},
                          {COMPUTE0, {}, false},
                          {ROOM2, {}, false}};
    for (const Case& k : cases) {
        const Compiled c = compile(k.version, {.features = k.features});
        ASSERT_TRUE(c.room) << c.room.error().message;
        for (const auto& e : c.elements()) {
            const auto* n = vob::proto::get_if<dr::ComputeNode>(&e.element);
            if (!n) continue;
            const bool leaf = std::ranges::find(leaves, e.id) != leaves.end();
            // ASSERT stops at the first wrong node, so the window lookup below is reached only on
            // nodes that should be limited.
            ASSERT_EQ(n->rate_limiting.has_value(), k.limited && leaf) << e.id;
            if (n->rate_limiting) {
                // The only method checked is a window of 60 seconds and 3 runs, the values
                // compile_compute puts on the record.
                const auto& window = std::get<dr::WindowRateLimitingConfig>(n->rate_limiting->method);
                EXPECT_EQ(window.time_window_seconds, 60u);
                EXPECT_EQ(window.num_max_executions, 3u);
            }
        }
    }
    // Exact features only: a differently written flag grants nothing either.
    const Compiled c = compile(COMPUTE0, {.features = {"enable_audit_log_retrieval", "ENABLE_DEV_COMPUTATIONS "}});
    // The lowercase audit flag and the dev flag with a trailing space grant nothing, so the table
    // equals the one with both switches off.
    EXPECT_EQ(permissions(c), expected_permissions(COMPUTE0, false, false));
}

TEST(LookalikeMediaGraphByVersion, SwitchesNoOperationReadsChangeNothing) {
    // Only the room versions have these four record fields; compute version 0 has no matching
    // input.
    for (unsigned v : {ROOM0, ROOM1, ROOM2}) {
        const Compiled off = compile(v);
        const Compiled on = compile(v, {.download_and_overlap = true});
        ASSERT_TRUE(off.room && on.room);
        // Comparing the encoded bytes shows that the four switches leave no trace anywhere in the
        // room.
        EXPECT_EQ(dr::encode_data_room(*off.room), dr::encode_data_room(*on.room)) << label(v);
    }
}

TEST(LookalikeMediaGraphByVersion, CompileErrorsInOrder) {
    // The prefix that a failure to decode the driver's attestation text starts with.
    const std::string not_base64 = "Failed to decode attestation specification: ";
    struct Case {
        Input input;
        std::string message;  // the start of the message
    };
    const std::vector<Case> cases{
        // The graph's errors come before the role checks.
        {{.advertisers = {}, .driver_attestation = "!"}, not_base64},
        {{.advertisers = {"x"}, .publishers = {"y"}},
         R"(User adv is set as the main advertiser, however is not listed in the advertiser list ["x"])"},
        {{.advertisers = {}}, "User adv is set as the main advertiser, however is not listed in the advertiser list []"},
        {{.publishers = {"a\"b"}}, R"(User pub is set as the main publisher, however is not listed in the publisher list ["a\"b"])"},
        {{.publishers = {"pub", "adv"}}, "User adv cannot have multiple roles"},
        {{.observers = {"agy"}}, "User agy cannot have multiple roles"},
    };
    // Every version must report the same first error for each input.
    for (unsigned v : {ROOM0, ROOM1, ROOM2, COMPUTE0}) {
        for (const Case& k : cases) {
            const Compiled c = compile(v, k.input);
            // ASSERT stops before error() is read on a result that succeeded.
            ASSERT_FALSE(c.room) << label(v) << " " << k.message;
            // Only the start of each message is compared; the decode error's wording after the
            // prefix is not checked. In the first case the advertiser list is empty too, yet the
            // decode error comes first.
            EXPECT_EQ(c.room.error().message.substr(0, k.message.size()), k.message) << label(v);
        }
        // A user listed twice in one role is no error and gets two elements.
        const Compiled twice = compile(v, {.advertisers = {"adv", "adv"}, .observers = {}, .agency = {}});
        ASSERT_TRUE(twice.room) << twice.room.error().message;
        const auto all = ids(twice);
        // The last four ids are compared by position, which shows the duplicate advertiser element
        // directly; permissions() would merge it.
        EXPECT_EQ(std::vector<std::string>(all.end() - 4, all.end()),
                  (std::vector<std::string>{"authentication_method", "permission_advertiser_adv", "permission_advertiser_adv",
                                            "permission_publisher_pub"}));
    }
}

// The versions' own resources are looked up below their directories, where every version now
// embeds them; a missing one refuses the compile after every other check (stood in for below).
TEST(LookalikeMediaGraphByVersion, MissingResourcesAreRefusedLast) {
    // Compiled with the version's real policy: every resource the version looks up must be
    // embedded, or the compile fails.
    for (unsigned v : {ROOM0, ROOM1, ROOM2, COMPUTE0}) {
        const auto embedded = compile_with(v, {}, policy_of(v));
        EXPECT_TRUE(embedded) << label(v) << ": " << embedded.error().message;
        // Role errors come first.
        const auto roles = compile_with(v, {.observers = {"adv"}}, policy_of(v));
        ASSERT_FALSE(roles);
        EXPECT_EQ(roles.error().message, "User adv cannot have multiple roles");
    }
    // One stand-in missing: the package.
    graph::GraphPolicy policy = with_named_resources(policy_of(ROOM1));
    policy.resource = [](std::string_view node) -> std::optional<std::string_view> {
        if (node == "qj_media_dcr") return std::nullopt;
        return node;
    };
    const auto room = compile_with(ROOM1, {}, policy);
    ASSERT_FALSE(room);
    // The message names the version and the path of the missing archive under that version's
    // directory.
    EXPECT_EQ(room.error().message, "Lookalike-media room version v1 cannot be compiled yet: its enclave resource "
                                    "scripts/lookalike_media/room/v1/qj_media_dcr.tar.gz is not embedded");
    // The three views need no package: every version carries those of compute version 1.
    for (std::string_view view : {"modelled_audience_insights_view", "view_activated_audiences",
                                  "view_published_activated_audiences"}) {
        // Each of the three views has a shared, non-empty script.
        const auto shared = graph::shared_view_script(view);
        ASSERT_TRUE(shared && !shared->empty()) << view;
    }
    // A node that is not one of these views has no shared script.
    EXPECT_FALSE(graph::shared_view_script("score_users"));
}

}  // namespace
