#include "vob/ab_media/compiler/compiler.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "vob/ab_media/compiler/grants.hpp"
#include "vob/ab_media/v0/config.hpp"
#include "vob/base/base64.hpp"
#include "vob/proto/debug.hpp"
#include "vob/proto/messages/attestation.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/validation/generations.hpp"
#include "vob/validation/media_schemas.hpp"
#include "vob/validation/nodes.hpp"
#include "vob/validation/python_env.hpp"

namespace vob::ab_media::compiler {
namespace {

namespace dr = proto::data_room;
namespace cc = proto::compute_container;
using format_types::v0::FormatType;
using validation::Enclave;

constexpr std::string_view CONFIG = "config.json";
constexpr std::string_view PACKAGE = "qj_media_dcr";
constexpr std::string_view AUTHENTICATION_METHOD = "authentication_method";

// The datasets that are validated, in the order the graph adds them.
enum class Dataset { Audiences, Matching, Segments, Demographics };
constexpr std::array<std::pair<Dataset, std::string_view>, 4> validated_datasets{{
    {Dataset::Audiences, "audiences"},
    {Dataset::Matching, "matching"},
    {Dataset::Segments, "segments"},
    {Dataset::Demographics, "demographics"},
}};

// The advertiser's audiences: a matching id and an audience type per row, with `unique_pairs`
// each (matching id, audience type) pair at most once (otherwise an empty table rule).
validation_config::ValidationConfig advertiser_validation_config(FormatType matching_id_format, bool unique_pairs) {
    using namespace validation_config::v0;
    ValidationConfigV0 config;
    config.columns.push_back({"matching_id", matching_id_format, false, std::nullopt, std::nullopt});
    config.columns.push_back({"audience_type", FormatType::String, false, std::nullopt, std::nullopt});
    TableValidationV0 table;
    if (unique_pairs) table.uniqueness = UniquenessValidationRule{{ColumnTuple{{0, 1}}}};
    config.table = std::move(table);
    return config;
}

class Compiler {
public:
    Compiler(const CompilerPolicy& policy, const RoomDefinition& room, const std::vector<std::string>& feature_list,
             const Features& features)
        : policy_(policy),
          room_(room),
          feature_list_(feature_list),
          features_(features),
          driver_id_("attestation_specification-" + room.driver_enclave_specification->id),
          python_id_("attestation_specification-" + room.python_enclave_specification->id),
          driver_{driver_id_, room.driver_enclave_specification->worker_protocol},
          python_{python_id_, room.python_enclave_specification->worker_protocol} {}

    error::Result<void> add_compute_nodes() {
        add_static_node(CONFIG, config_document());
        if (environment()) {
            if (auto r = validation::add_python_env_creation(python_env_id, elements_,
                                                             policy_.find(policy_.requirements).value_or(std::string_view{}),
                                                             driver_.specification_id, driver_.protocol,
                                                             python_.specification_id, python_.protocol, std::nullopt,
                                                             std::nullopt);
                !r) {
                return std::unexpected(std::move(r.error()));
            }
        }
        const auto archive = policy_.find(policy_.package_archive);
        if (!archive) note_missing(std::string(policy_.package_archive));
        add_static_node(PACKAGE, archive.value_or(std::string_view{}));
        if (auto r = add_attestation(driver_id_, room_.driver_enclave_specification->attestation_proto_base64); !r) return r;
        if (auto r = add_attestation(python_id_, room_.python_enclave_specification->attestation_proto_base64); !r) return r;
        if (auto r = add_validated_leaves(); !r) return r;
        add_leaf("embeddings", false, true);
        add_leaf("audiences.json", false, false);

        for (const NodeRow& row : policy_.nodes) {
            if (!holds(row.when, features_)) continue;
            switch (row.kind) {
                case NodeKind::Parameter: add_parameter(row.id); break;
                case NodeKind::Copy: add_copy(row); break;
                case NodeKind::Container:
                    if (auto r = add_computation(row, find_script(policy_, row)); !r) return r;
                    break;
            }
        }

        const std::vector<std::string> containers = container_node_ids_;
        if (features_.enable_debug_mode()) {
            for (const std::string& node : containers) {
                add_copy_node(validation::node_id(node, "_log"), node,
                              {"sh", "-c", "cp /input/upstream/container.log /output/ 2> /dev/null || :"});
                add_copy_node(validation::node_id(node, "_timer_report"), node,
                              {"sh", "-c", "cp /input/upstream/timer_report.csv /output/ 2> /dev/null || :"});
            }
        }
        for (std::uint8_t list = 0; list <= static_cast<std::uint8_t>(GrantList::G12); ++list) {
            add_permissions(grant_list(static_cast<GrantList>(list), features_, containers, policy_.report_grants));
        }

        dr::AuthenticationMethod method;
        method.qj_pki = dr::PkiPolicy{std::string(room_.authentication_root_certificate_pem)};
        elements_.push_back({std::string(AUTHENTICATION_METHOD), std::move(method)});
        return {};
    }

    std::vector<dr::ConfigurationElement>& elements() { return elements_; }
    // The first enclave resource that the graph needed and the library does not embed.
    const std::optional<std::string>& missing_resource() const { return missing_; }
    const std::array<std::vector<dr::Permission>, ROLE_COUNT>& permissions() const { return permissions_; }

private:
    bool environment() const { return policy_.layout == Layout::Environment; }

    void note_missing(std::string path) {
        if (!missing_) missing_ = std::move(path);
    }

    // The room settings the scripts read.
    std::string config_document() const {
        return v0::write_config(v0::config_of(room_.model_evaluation, feature_list_));
    }

    void add_static_node(std::string_view id, std::string_view content) {
        elements_.push_back(validation::static_content_node(id, content, driver_));
    }

    error::Result<void> add_attestation(const std::string& id, std::string_view base64) {
        auto bytes = base::decode_base64(base64);
        if (!bytes) return error::fail("Failed to decode attestation specification: " + bytes.error().message());
        auto attestation = proto::attestation::decode_attestation_specification(*bytes);
        if (!attestation) return std::unexpected(attestation.error().to_compile_error());
        elements_.push_back({id, std::move(*attestation)});
        return {};
    }

    void add_leaf(std::string_view name, bool is_required, bool rate_limited) {
        dr::ComputeNode node{.node_name = std::string(name), .node = dr::ComputeNodeLeaf{is_required}};
        if (rate_limited && features_.enable_rate_limiting_on_publish_dataset()) {
            node.rate_limiting = dr::RateLimitingConfig{dr::WindowRateLimitingConfig{
                room_.rate_limit_publish_data_window_seconds, room_.rate_limit_publish_data_num_per_window}};
        }
        elements_.push_back({std::string(name), std::move(node)});
    }

    error::Result<void> add_validated_leaves() {
        const FormatType matching_id_format = room_.hash_matching_id ? FormatType::HashSha256Hex : room_.matching_id_format;
        const bool drop_invalid_rows = features_.has(ENABLE_DROP_INVALID_ROWS);
        for (const auto& [dataset, leaf] : validated_datasets) {
            const validation_config::ValidationConfig config = [&, dataset = dataset] {
                switch (dataset) {
                    case Dataset::Audiences: return advertiser_validation_config(matching_id_format, environment());
                    case Dataset::Matching: return data_lab::v6::matching_validation_config(matching_id_format, std::nullopt);
                    case Dataset::Segments: return data_lab::v6::segments_validation_config();
                    case Dataset::Demographics: break;
                }
                return data_lab::v6::demographics_validation_config();
            }();
            add_leaf(leaf, dataset == Dataset::Audiences || dataset == Dataset::Matching, true);
            if (!environment()) {
                if (dataset != Dataset::Audiences) continue;
                if (auto r = validation::add_nodes_v7(elements_, leaf, leaf, config,
                                                                      driver_.specification_id, driver_.protocol,
                                                                      python_.specification_id, python_.protocol, true,
                                                                      false);
                    !r) {
                    return r;
                }
                continue;
            }
            if (auto r = policy_.add_nodes_for_validation(elements_, leaf, leaf, config, driver_.specification_id,
                                                          driver_.protocol, python_.specification_id, python_.protocol,
                                                          true, false, drop_invalid_rows);
                !r) {
                return r;
            }
        }
        return {};
    }

    void add_parameter(std::string_view name) {
        elements_.push_back(
            {std::string(name), dr::ComputeNode{.node_name = std::string(name), .node = dr::ComputeNodeParameter{true}}});
    }

    // The row's script node, then its container.
    error::Result<void> add_computation(const NodeRow& row, const Script& script) {
        const std::string script_node = validation::node_id(row.id, row.script_suffix);
        if (!script.bytes) note_missing(std::string(script.directory) + std::string(row.script) + ".py");
        add_static_node(script_node, script.bytes.value_or(std::string_view{}));
        std::vector<cc::MountPoint> mounts;
        mounts.reserve(row.mount_count + 3);
        mounts.push_back({std::string(row.entry), script_node});
        for (const Mount& m : row.further_mounts()) {
            if (holds(m.when, features_)) mounts.push_back({std::string(m.path), std::string(m.node)});
        }
        return add_container_node(row, std::move(mounts));
    }

    // The node running /input/<entry>: in a room with a Python environment, the node's
    // environment-activation node first, then the node running the script in the environment
    // (mounted after `mounts`); otherwise the node running "python3" on the script.
    error::Result<void> add_container_node(const NodeRow& row, std::vector<cc::MountPoint> mounts) {
        const std::string_view name = row.id;
        std::vector<std::string> command;
        if (environment()) {
            if (auto r = validation::add_python_env_activation(name, elements_, driver_.specification_id, driver_.protocol);
                !r) {
                return r;
            }
            const std::string_view file_name = row.entry.substr(row.entry.rfind('/') + 1);
            if (file_name.empty() || file_name == "." || file_name == "..") return error::fail("Unable to get file name");
            command = validation::get_python_command(python_env_id, name, file_name, mounts);
        } else {
            command = {"python3", "/input/" + std::string(row.entry)};
        }
        container_node_ids_.emplace_back(name);
        std::vector<std::string> dependencies = validation::mounted_nodes(mounts);
        if (!row.extra_dependency.empty()) dependencies.emplace_back(row.extra_dependency);
        const bool debug = features_.enable_debug_mode();
        elements_.push_back(validation::container_node(name,
                                                       cc::StaticImage{.command = std::move(command),
                                                                       .mount_points = std::move(mounts),
                                                                       .enable_logs_on_error = debug,
                                                                       .enable_logs_on_success = debug},
                                                       std::move(dependencies), python_));
        return {};
    }

    // A copy row: one file of the upstream node's output copied into the node's own.
    void add_copy(const NodeRow& row) {
        const Mount& upstream = row.mounts[0];
        const std::string file(row.entry);
        add_copy_node(row.id, upstream.node, {"cp", "/input/upstream/" + file, "/output/" + file});
    }

    // A node running `command` on `upstream`'s output, mounted as "upstream"; logs kept always.
    void add_copy_node(std::string_view id, std::string_view upstream, std::vector<std::string> command) {
        elements_.push_back(validation::container_node(id,
                                                       cc::StaticImage{.command = std::move(command),
                                                                       .mount_points = {{"upstream", std::string(upstream)}},
                                                                       .enable_logs_on_error = true,
                                                                       .enable_logs_on_success = true},
                                                       {std::string(upstream)}, python_));
    }

    void add_permissions(const std::vector<Grant>& grants) {
        for (const Grant& grant : grants) {
            for (std::size_t role = 0; role < ROLE_COUNT; ++role) {
                if (grant.roles & (1u << role)) permissions_[role].push_back(grant.permission);
            }
        }
    }

    const CompilerPolicy& policy_;
    const RoomDefinition& room_;
    const std::vector<std::string>& feature_list_;
    const Features& features_;
    std::string driver_id_;
    std::string python_id_;
    Enclave driver_;
    Enclave python_;
    std::vector<dr::ConfigurationElement> elements_;
    std::array<std::vector<dr::Permission>, ROLE_COUNT> permissions_;
    std::vector<std::string> container_node_ids_;
    std::optional<std::string> missing_;
};

bool listed(std::span<const std::string> list, std::string_view user) { return std::ranges::find(list, user) != list.end(); }

error::Result<void> check_roles(const RoomDefinition& room) {
    if (!listed(room.advertiser_emails, room.main_advertiser_email)) {
        return error::fail("User " + std::string(room.main_advertiser_email) +
                           " is set as the main advertiser, however is not listed in the advertiser list " +
                           proto::debug_list(room.advertiser_emails));
    }
    if (!listed(room.publisher_emails, room.main_publisher_email)) {
        return error::fail("User " + std::string(room.main_publisher_email) +
                           " is set as the main publisher, however is not listed in the publisher list " +
                           proto::debug_list(room.publisher_emails));
    }
    const std::array<std::span<const std::string>, 4> lists{room.advertiser_emails, room.publisher_emails,
                                                            room.observer_emails, room.agency_emails};
    std::array<std::set<std::string_view>, 4> sets;
    for (std::size_t i = 0; i < lists.size(); ++i) sets[i] = {lists[i].begin(), lists[i].end()};
    for (std::size_t a = 0; a < sets.size(); ++a) {
        for (std::size_t b = a + 1; b < sets.size(); ++b) {
            for (std::string_view user : sets[a]) {
                if (sets[b].contains(user)) return error::fail("User " + std::string(user) + " cannot have multiple roles");
            }
        }
    }
    return {};
}

}  // namespace

Script find_script(const CompilerPolicy& policy, const NodeRow& row) {
    Script script;
    if (row.kind != NodeKind::Container) return script;
    const bool first_only = std::ranges::find(policy.scripts.own, row.id) != policy.scripts.own.end();
    for (std::string_view directory : policy.scripts.directories) {
        script = {directory, policy.find(std::string(directory) + std::string(row.script) + ".py")};
        if (script.bytes || first_only) break;
    }
    return script;
}

error::Result<dr::DataRoom> compile(const CompilerPolicy& policy, const RoomDefinition& room,
                                    const std::vector<std::string>& feature_list) {
    const Features features(feature_list);
    Compiler compiler(policy, room, feature_list, features);
    if (auto r = compiler.add_compute_nodes(); !r) return std::unexpected(std::move(r.error()));
    if (auto r = check_roles(room); !r) return std::unexpected(std::move(r.error()));

    auto& elements = compiler.elements();
    const auto& permissions = compiler.permissions();
    const auto add_users = [&](Role role, std::span<const std::string> users) {
        for (const std::string& user : users) {
            elements.push_back({std::string(role_prefixes[role]) + user,
                                dr::UserPermission{user, permissions[role], std::string(AUTHENTICATION_METHOD)}});
        }
    };
    add_users(ADVERTISER, room.advertiser_emails);
    add_users(PUBLISHER, room.publisher_emails);
    add_users(OBSERVER, room.observer_emails);
    add_users(AGENCY, room.agency_emails);
    if (features.enable_data_partner()) {
        if (!room.data_partner_emails) return error::fail("Data partner emails not provided");
        add_users(DATA_PARTNER, *room.data_partner_emails);
    }
    if (!permissions[SERVICE_ACCOUNT].empty()) {
        const std::string service_account(service_account_email);
        add_users(SERVICE_ACCOUNT, std::span(&service_account, 1));
    }

    if (const auto& missing = compiler.missing_resource()) {
        return error::fail("RA-vazev compute version v" + std::to_string(policy.version) +
                           " cannot be compiled yet: its enclave resource " + *missing + " is not embedded");
    }

    return dr::DataRoom{.id = std::string(room.id),
                        .name = std::string(room.name),
                        .description = std::string(room.name),
                        .governance_protocol = dr::GovernanceProtocol{dr::AffectedDataOwnersApprovePolicy{}},
                        .initial_configuration = dr::DataRoomConfiguration{std::move(elements)}};
}

}  // namespace vob::ab_media::compiler
