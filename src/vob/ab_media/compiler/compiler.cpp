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

// The advertiser's audiences: each (matching id, audience type) pair at most once.
validation_config::ValidationConfig advertiser_validation_config(FormatType matching_id_format) {
    using namespace validation_config::v0;
    ValidationConfigV0 config;
    config.columns.push_back({"matching_id", matching_id_format, false, std::nullopt, std::nullopt});
    config.columns.push_back({"audience_type", FormatType::String, false, std::nullopt, std::nullopt});
    TableValidationV0 table;
    table.uniqueness = UniquenessValidationRule{{ColumnTuple{{0, 1}}}};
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
        if (auto r = validation::add_python_env_creation(python_env_id, elements_, policy_.requirements, driver_.specification_id,
                                                         driver_.protocol, python_.specification_id, python_.protocol,
                                                         std::nullopt, std::nullopt);
            !r) {
            return std::unexpected(std::move(r.error()));
        }
        add_static_node(PACKAGE, policy_.package_archive.bytes.value_or(std::string_view{}));
        if (auto r = add_attestation(driver_id_, room_.driver_enclave_specification->attestation_proto_base64); !r) return r;
        if (auto r = add_attestation(python_id_, room_.python_enclave_specification->attestation_proto_base64); !r) return r;
        if (auto r = add_validated_leaves(); !r) return r;
        add_leaf("embeddings", false, true);
        add_leaf("audiences.json", false, false);

        for (std::size_t i = 0; i < node_table.size(); ++i) {
            const NodeRow& row = node_table[i];
            if (!holds(row.when, features_)) continue;
            if (row.kind == NodeKind::Parameter) {
                add_parameter(row.id);
            } else if (auto r = add_computation(row, policy_.scripts[i]); !r) {
                return r;
            }
        }

        const std::vector<std::string> containers = container_node_ids_;
        if (features_.enable_debug_mode()) {
            for (const std::string& node : containers) {
                add_companion(node, "_log", "cp /input/upstream/container.log /output/ 2> /dev/null || :");
                add_companion(node, "_timer_report", "cp /input/upstream/timer_report.csv /output/ 2> /dev/null || :");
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
    const std::array<std::vector<dr::Permission>, ROLE_COUNT>& permissions() const { return permissions_; }

private:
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
                    case Dataset::Audiences: return advertiser_validation_config(matching_id_format);
                    case Dataset::Matching: return data_lab::v6::matching_validation_config(matching_id_format, std::nullopt);
                    case Dataset::Segments: return data_lab::v6::segments_validation_config();
                    case Dataset::Demographics: break;
                }
                return data_lab::v6::demographics_validation_config();
            }();
            add_leaf(leaf, dataset == Dataset::Audiences || dataset == Dataset::Matching, true);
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
    error::Result<void> add_computation(const NodeRow& row, std::string_view script) {
        const std::string script_node = validation::node_id(row.id, row.script_suffix);
        add_static_node(script_node, script);
        std::vector<cc::MountPoint> mounts;
        mounts.reserve(row.mount_count + 3);
        mounts.push_back({std::string(row.entry), script_node});
        for (const Mount& m : row.further_mounts()) {
            if (holds(m.when, features_)) mounts.push_back({std::string(m.path), std::string(m.node)});
        }
        return add_container_node(row.id, row.entry, std::move(mounts));
    }

    // The node's environment-activation node, then the node running /input/<entry> in the room's
    // Python environment, with the environment mounted after `mounts`.
    error::Result<void> add_container_node(std::string_view name, std::string_view entry_script,
                                           std::vector<cc::MountPoint> mounts) {
        if (auto r = validation::add_python_env_activation(name, elements_, driver_.specification_id, driver_.protocol); !r) {
            return r;
        }
        const std::string_view file_name = entry_script.substr(entry_script.rfind('/') + 1);
        if (file_name.empty() || file_name == "." || file_name == "..") return error::fail("Unable to get file name");
        std::vector<std::string> command = validation::get_python_command(python_env_id, name, file_name, mounts);
        container_node_ids_.emplace_back(name);
        std::vector<std::string> dependencies = validation::mounted_nodes(mounts);
        const bool debug = features_.enable_debug_mode();
        elements_.push_back(validation::container_node(name,
                                                       cc::StaticImage{.command = std::move(command),
                                                                       .mount_points = std::move(mounts),
                                                                       .enable_logs_on_error = debug,
                                                                       .enable_logs_on_success = debug},
                                                       std::move(dependencies), python_));
        return {};
    }

    // A debug companion: copies one file of `upstream`'s output into its own; logs kept always.
    void add_companion(const std::string& upstream, std::string_view suffix, std::string_view copy) {
        elements_.push_back(validation::container_node(
            validation::node_id(upstream, suffix),
            cc::StaticImage{.command = {"sh", "-c", std::string(copy)},
                            .mount_points = {{"upstream", upstream}},
                            .enable_logs_on_error = true,
                            .enable_logs_on_success = true},
            {upstream}, python_));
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
};

// ["a", "b"]: each entry quoted, with quotes, backslashes and control characters escaped.
std::string debug_list(std::span<const std::string> list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += ", ";
        proto::append_debug_quoted(out, list[i]);
    }
    out += ']';
    return out;
}

bool listed(std::span<const std::string> list, std::string_view user) { return std::ranges::find(list, user) != list.end(); }

error::Result<void> check_roles(const RoomDefinition& room) {
    if (!listed(room.advertiser_emails, room.main_advertiser_email)) {
        return error::fail("User " + std::string(room.main_advertiser_email) +
                           " is set as the main advertiser, however is not listed in the advertiser list " +
                           debug_list(room.advertiser_emails));
    }
    if (!listed(room.publisher_emails, room.main_publisher_email)) {
        return error::fail("User " + std::string(room.main_publisher_email) +
                           " is set as the main publisher, however is not listed in the publisher list " +
                           debug_list(room.publisher_emails));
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

    if (!policy.package_archive.bytes) {
        return error::fail("RA-vazev compute version v" + std::to_string(policy.version) +
                           " cannot be compiled yet: its enclave resource " + std::string(policy.package_archive.path) +
                           " is not embedded");
    }

    return dr::DataRoom{.id = std::string(room.id),
                        .name = std::string(room.name),
                        .description = std::string(room.name),
                        .governance_protocol = dr::GovernanceProtocol{dr::AffectedDataOwnersApprovePolicy{}},
                        .initial_configuration = dr::DataRoomConfiguration{std::move(elements)}};
}

}  // namespace vob::ab_media::compiler
