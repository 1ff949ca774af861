/*
 * Builds the compiled data room of a media family. Graph collects the room's configuration
 * elements (attestation specifications, leaves, parameters, container and static nodes, the
 * authentication method and user permissions) in the order they are added. RolePermissions
 * collects per-role permission lists from Grants, whose role bits choose the roles.
 * finish_compiled_room checks the participants' role lists, pairs each role's users with that
 * role's permissions, and refuses a graph that recorded a missing enclave resource. It then moves
 * the collected elements into a DataRoom. Helpers build permissions, attestation ids, compute
 * version labels and the validation config of audience tables.
 */
#include "vob/media/graph.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "vob/base/base64.hpp"
#include "vob/models/repeated_enclave.hpp"
#include "vob/proto/debug.hpp"
#include "vob/proto/messages/attestation.hpp"

namespace vob::media::graph {

namespace dr = proto::data_room;
namespace cc = proto::compute_container;

// Each permission copies the node or leaf name into its own string, so the caller's view need not
// outlive the permission.
dr::Permission execute_compute(std::string_view node) { return {dr::ExecuteComputePermission{std::string(node)}}; }
dr::Permission retrieve_compute_result(std::string_view node) {
    return {dr::RetrieveComputeResultPermission{std::string(node)}};
}
dr::Permission leaf_crud(std::string_view leaf) { return {dr::LeafCrudPermission{std::string(leaf)}}; }

// Execute and retrieve are granted as a pair to the same roles, in that order.
void execute_and_retrieve(std::vector<Grant>& grants, std::string_view node, RoleMask roles) {
    grants.push_back({execute_compute(node), roles});
    grants.push_back({retrieve_compute_result(node), roles});
}

// Each grant is copied into the list of every role whose bit is set in its mask, with bit r
// selecting role r; e.g. roles 0b101 adds the permission to roles 0 and 2. Within each role,
// grants keep their order, a repeated grant appears twice, and an empty mask adds nothing.
void RolePermissions::grant(std::span<const Grant> grants) {
    for (const Grant& grant : grants) {
        for (std::size_t role = 0; role < ROLE_COUNT; ++role) {
            if (grant.roles & (1U << role)) lists_[role].push_back(grant.permission);
        }
    }
}

// The main advertiser is checked before the main publisher, and both before overlaps. Only the
// four lists are compared here; data partners are not.
error::Result<void> check_roles(const Participants& p) {
    const auto listed = [](std::span<const std::string> list, std::string_view user) {
        return std::ranges::find(list, user) != list.end();
    };
    if (!listed(p.advertisers, p.main_advertiser_email)) {
        return error::fail("User " + std::string(p.main_advertiser_email) +
                           " is set as the main advertiser, however is not listed in the advertiser list " +
                           proto::debug_list(p.advertisers));
    }
    if (!listed(p.publishers, p.main_publisher_email)) {
        return error::fail("User " + std::string(p.main_publisher_email) +
                           " is set as the main publisher, however is not listed in the publisher list " +
                           proto::debug_list(p.publishers));
    }
    // Each list becomes a set, so a user repeated within one list is accepted. Every pair of
    // distinct lists is compared once (a < b), and the first shared user found fails the check.
    const std::array<std::span<const std::string>, 4> lists{p.advertisers, p.publishers, p.observers, p.agencies};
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

namespace {

// Prefix of attestation element ids; add_attestations strips it again to get the bare
// specification id.
constexpr std::string_view attestation_prefix = "attestation_specification-";

// A base64 failure is reported as a message naming the attestation specification, while a protobuf
// failure keeps the decoder's own CompileError.
error::Result<proto::attestation::AttestationSpecification> decode_attestation(std::string_view base64) {
    auto bytes = base::decode_base64(base64);
    if (!bytes) return error::fail("Failed to decode attestation specification: " + bytes.error().message());
    auto attestation = proto::attestation::decode_attestation_specification(*bytes);
    if (!attestation) return std::unexpected(attestation.error().to_compile_error());
    return std::move(*attestation);
}

}  // namespace

// e.g. "abc" gives "attestation_specification-abc".
std::string attestation_id(std::string_view specification_id) {
    return std::string(attestation_prefix).append(specification_id);
}

// Both specifications are decoded, and checked when repeated, before any element is added, so any
// failure leaves elements_ as it was.
error::Result<void> Graph::add_attestations() {
    auto driver = decode_attestation(driver_attestation_);
    if (!driver) return std::unexpected(std::move(driver.error()));
    auto python = decode_attestation(python_attestation_);
    if (!python) return std::unexpected(std::move(python.error()));
    // The two enclaves may be one, given twice alike.
    if (python_id_ == driver_id_) {
        // check_repeated receives the id without its prefix plus each enclave's protocol and
        // decoded specification; its failure is returned as it is.
        auto repeated = models::enclave::check_repeated(std::string_view(driver_id_).substr(attestation_prefix.size()),
                                                driver_.protocol, &*driver, python_.protocol, *python);
        if (!repeated) return repeated;
    }
    elements_.push_back({driver_id_, std::move(*driver)});
    elements_.push_back({python_id_, std::move(*python)});
    return {};
}

// Static content nodes are built against driver_, while container nodes are built against python_.
void Graph::add_static_node(std::string_view id, std::string_view content) {
    elements_.push_back(validation::static_content_node(id, content, driver_));
}

// Rate limiting is attached only when the caller asks for it and the graph has a rate limit
// configured; otherwise the leaf has none.
void Graph::add_leaf(std::string_view name, bool is_required, bool rate_limited) {
    dr::ComputeNode node{.node_name = std::string(name), .node = dr::ComputeNodeLeaf{is_required}};
    if (rate_limited && rate_limit_) node.rate_limiting = dr::RateLimitingConfig{*rate_limit_};
    elements_.push_back({std::string(name), std::move(node)});
}

// The parameter node is always constructed with its flag set to true.
void Graph::add_parameter(std::string_view name) {
    elements_.push_back(
        {std::string(name), dr::ComputeNode{.node_name = std::string(name), .node = dr::ComputeNodeParameter{true}}});
}

void Graph::add_container(Container c) {
    // Dependencies are the nodes referenced by the mounts, followed by the extra dependencies in
    // their given order. A single logs flag drives both the error and the success log switches.
    std::vector<std::string> dependencies = validation::mounted_nodes(c.mounts);
    std::ranges::move(c.extra_dependencies, std::back_inserter(dependencies));
    cc::StaticImage image{.command = std::move(c.command),
                          .mount_points = std::move(c.mounts),
                          .enable_logs_on_error = c.logs,
                          .enable_logs_on_success = c.logs};
    // With memory hints, the minimum memory size and the chunk cache ratio are both set from the
    // graph's fixed hinted values; without hints, neither is set.
    if (c.memory_hints) {
        image.minimum_container_memory_size = hinted_memory;
        image.extra_chunk_cache_size_to_available_memory_ratio = hinted_chunk_cache_ratio;
    }
    add_container_node(c.name, std::move(image), std::move(dependencies));
}

void Graph::add_container_node(std::string_view id, cc::StaticImage image, std::vector<std::string> dependencies) {
    elements_.push_back(validation::container_node(id, std::move(image), std::move(dependencies), python_));
}

// The copy node mounts its upstream under the name "upstream", depends only on that node, and
// always has logs enabled.
void Graph::add_copy_node(std::string_view id, std::string_view upstream, std::vector<std::string> command) {
    add_container_node(id,
                       cc::StaticImage{.command = std::move(command),
                                       .mount_points = {{"upstream", std::string(upstream)}},
                                       .enable_logs_on_error = true,
                                       .enable_logs_on_success = true},
                       {std::string(upstream)});
}

// Each debug node copies one file from the upstream mount to /output, and its id is the node's id
// with the suffix _log or _timer_report. Because of "2> /dev/null || :", a missing file does not
// fail the command.
void Graph::add_debug_nodes(std::string_view node) {
    add_copy_node(validation::node_id(node, "_log"), node,
                  {"sh", "-c", "cp /input/upstream/container.log /output/ 2> /dev/null || :"});
    add_copy_node(validation::node_id(node, "_timer_report"), node,
                  {"sh", "-c", "cp /input/upstream/timer_report.csv /output/ 2> /dev/null || :"});
}

// The PEM becomes the PKI policy of the element whose id, authentication_method, is also named by
// every user permission that add_users creates.
void Graph::add_authentication_method(std::string pem) {
    dr::AuthenticationMethod method;
    method.qj_pki = dr::PkiPolicy{std::move(pem)};
    elements_.push_back({std::string(authentication_method), std::move(method)});
}

// Returns the found resource, or records the path as missing and returns an empty view.
// Compilation therefore carries on, and refuse_missing reports the problem when the room is
// finished.
std::string_view Graph::resource(std::optional<std::string_view> found, std::string_view path) {
    if (found) return *found;
    note_missing(std::string(path));
    return {};
}

// Each user gets one element, whose id is the role's prefix followed by the user; all users of a
// call share the same permission list.
void Graph::add_users(Role role, std::span<const std::string> users, const std::vector<dr::Permission>& permissions) {
    for (const std::string& user : users) {
        elements_.push_back({std::string(role_prefixes[role]) + user,
                             dr::UserPermission{user, permissions, std::string(authentication_method)}});
    }
}

error::Result<void> Graph::refuse_missing(std::string_view subject) const {
    if (!missing_) return {};
    return error::fail(std::string(subject) + " cannot be compiled yet: its enclave resource " + *missing_ +
                       " is not embedded");
}

// The name doubles as the description. elements_ is moved into the initial configuration, so the
// room takes the graph's collected elements.
dr::DataRoom Graph::data_room(std::string id, std::string name, dr::GovernanceProtocol governance) {
    std::string description = name;
    return dr::DataRoom{.id = std::move(id),
                        .name = std::move(name),
                        .description = std::move(description),
                        .governance_protocol = std::move(governance),
                        .initial_configuration = dr::DataRoomConfiguration{std::move(elements_)}};
}

// e.g. ("media insights", 3) gives "media insights compute version v3".
std::string compute_version(std::string_view family, unsigned version) {
    return std::string(family) + " compute version v" + std::to_string(version);
}

// Roles are checked before any user list is built, and the missing-resource check comes after the
// user lists. Users are grouped per role in this order: ADVERTISER, PUBLISHER, OBSERVER, AGENCY,
// DATA_PARTNER when enabled, then SERVICE_ACCOUNT. Governance is always the
// affected-data-owners-approve policy.
error::Result<CompiledRoom> finish_compiled_room(Graph& graph, const Participants& p, std::string_view subject,
                                                 std::string id, std::string name) {
    const RolePermissions& permissions = graph.permissions();
    if (auto r = check_roles(p); !r) return std::unexpected(std::move(r.error()));
    std::vector<RoleUsers> users;
    const auto add = [&](Role role, std::span<const std::string> listed) {
        users.push_back({role_prefixes[role], authentication_method, {listed.begin(), listed.end()}, permissions.of(role)});
    };
    add(ADVERTISER, p.advertisers);
    add(PUBLISHER, p.publishers);
    add(OBSERVER, p.observers);
    add(AGENCY, p.agencies);
    if (p.data_partner_enabled) {
        // When data partners are enabled, the list must be present; a present but empty list is
        // accepted.
        if (!p.data_partners) return error::fail("Data partner emails not provided");
        add(DATA_PARTNER, *p.data_partners);
    }
    // The service account is added only when some grant gave it a permission, as a one-user list
    // holding the fixed service_account_email.
    if (!permissions.of(SERVICE_ACCOUNT).empty()) {
        const std::string service_account(service_account_email);
        add(SERVICE_ACCOUNT, std::span(&service_account, 1));
    }
    if (auto r = graph.refuse_missing(subject); !r) return std::unexpected(std::move(r.error()));
    return CompiledRoom{graph.data_room(std::move(id), std::move(name), dr::GovernanceProtocol{dr::AffectedDataOwnersApprovePolicy{}}),
                        std::move(users)};
}

// Keeps only the DataRoom of the compiled room and drops the per-role user lists.
error::Result<dr::DataRoom> finish_room(Graph& graph, const Participants& p, std::string_view subject, std::string id,
                                        std::string name) {
    auto compiled = finish_compiled_room(graph, p, subject, std::move(id), std::move(name));
    if (!compiled) return std::unexpected(std::move(compiled.error()));
    return std::move(*compiled).data_room();
}

// Both columns are declared with the same flags; matching_id takes the caller's format and
// audience_type is always a string.
models::validation_config::ValidationConfig audiences_validation_config(models::format_types::v0::FormatType matching_id_format,
                                                                bool unique_pairs) {
    using namespace models::validation_config::v0;
    ValidationConfigV0 config;
    config.columns.push_back({"matching_id", matching_id_format, false, std::nullopt, std::nullopt});
    config.columns.push_back({"audience_type", models::format_types::v0::FormatType::String, false, std::nullopt, std::nullopt});
    TableValidationV0 table;
    // When unique_pairs is set, columns 0 and 1 (matching_id, audience_type) must be unique
    // together, so one id may still appear with several audience types.
    if (unique_pairs) table.uniqueness = UniquenessValidationRule{{ColumnTuple{{0, 1}}}};
    config.table = std::move(table);
    return config;
}

// Matches a whole feature name only; e.g. flag "x" is not found in a list holding just "x_y".
bool has(std::span<const std::string> features, std::string_view flag) {
    return std::ranges::find(features, flag) != features.end();
}

}  // namespace vob::media::graph
