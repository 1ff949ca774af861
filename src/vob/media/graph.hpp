// What the node graphs of the media families (media insights, lookalike media, RA-vazev, data labs)
// have in common: the compiler state (the two enclaves, the elements in the order they are made,
// the first enclave resource the library does not embed), the attestation, leaf, parameter,
// static, container and copy nodes, the roles and their permission lists, the role checks, the
// user-permission elements and the DataRoom around them.
//
// A family's graph code says only what its rooms hold: which nodes, in which order, with which
// grants. The order of the elements and of each role's permissions is the order of the calls.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/media/compiled_room.hpp"
#include "vob/models/format_types.hpp"
#include "vob/models/validation_config.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/validation/nodes.hpp"

namespace vob::media::graph {

// ----- roles and permissions ---------------------------------------------------------------------

enum Role : std::uint8_t { ADVERTISER, PUBLISHER, OBSERVER, AGENCY, DATA_PARTNER, SERVICE_ACCOUNT, ROLE_COUNT };

// One bit per role, in role order.
using RoleMask = std::uint8_t;
constexpr RoleMask mask(std::initializer_list<Role> roles) {
    RoleMask m = 0;
    for (Role role : roles) m = static_cast<RoleMask>(m | (1U << role));
    return m;
}

// The user-permission element of a user is the role's prefix followed by the address.
inline constexpr std::array<std::string_view, ROLE_COUNT> role_prefixes{
    "permission_advertiser_", "permission_publisher_",    "permission_observer_",
    "permission_agency_",     "permission_data_partner_", "permission_kelvarion_"};

// The fixed address of the platform's service account; it takes part in no role check.
inline constexpr std::string_view service_account_email = "service-account@kelvarion.com";

// The element that every user permission names as its authentication method.
inline constexpr std::string_view authentication_method = "authentication_method";

proto::data_room::Permission execute_compute(std::string_view node);
proto::data_room::Permission retrieve_compute_result(std::string_view node);
proto::data_room::Permission leaf_crud(std::string_view leaf);

// One permission for a set of roles.
struct Grant {
    proto::data_room::Permission permission;
    RoleMask roles;
};

// Execute, then retrieve, on `node`.
void execute_and_retrieve(std::vector<Grant>& grants, std::string_view node, RoleMask roles);

// Each role's permission list: a grant appends its permission to the list of every role it
// names, in the order the grants are made (a permission granted twice is listed twice).
class RolePermissions {
public:
    void grant(std::span<const Grant> grants);
    void grant(std::initializer_list<Grant> grants) { grant(std::span<const Grant>(grants.begin(), grants.size())); }
    const std::vector<proto::data_room::Permission>& of(Role role) const { return lists_[role]; }

private:
    std::array<std::vector<proto::data_room::Permission>, ROLE_COUNT> lists_;
};

// The users of a room with four roles (and, where the room has them, its data partners).
struct Participants {
    std::string_view main_advertiser_email;
    std::string_view main_publisher_email;
    std::span<const std::string> advertisers;
    std::span<const std::string> publishers;
    std::span<const std::string> observers;
    std::span<const std::string> agencies;
    bool data_partner_enabled = false;
    const std::vector<std::string>* data_partners = nullptr;  // null when the room lists none
};

// The four roles' users of a room record (members main_advertiser_email, main_publisher_email,
// advertiser_emails, publisher_emails, observer_emails and agency_emails); no data partners.
template <class Room>
Participants participants_of(const Room& room) {
    return {.main_advertiser_email = room.main_advertiser_email,
            .main_publisher_email = room.main_publisher_email,
            .advertisers = room.advertiser_emails,
            .publishers = room.publisher_emails,
            .observers = room.observer_emails,
            .agencies = room.agency_emails};
}

// The main advertiser and the main publisher listed in their roles, and no user in two of the
// four roles.
error::Result<void> check_roles(const Participants& participants);

// ----- the compiler state ------------------------------------------------------------------------

// "attestation_specification-<id>", the element of an enclave specification.
std::string attestation_id(std::string_view specification_id);

// Memory that the heavier containers of a room with memory hints ask of the worker.
inline constexpr std::uint64_t hinted_memory = 2147483648;  // 2 GiB
inline constexpr float hinted_chunk_cache_ratio = 1.0F;

// A container on the Python enclave; it depends on its mounted nodes, then on `extra_dependencies`.
struct Container {
    std::string_view name;
    std::vector<std::string> command;
    std::vector<proto::compute_container::MountPoint> mounts;
    std::vector<std::string> extra_dependencies{};
    bool logs = false;          // logs kept on error and on success
    bool memory_hints = false;  // asks for hinted_memory and hinted_chunk_cache_ratio
};

// The enclaves and the elements of one room under construction. The enclave ids live here, so a
// Graph stays where it was made.
class Graph {
public:
    // `Specification` has the members id, worker_protocol and attestation_proto_base64.
    template <class Specification>
    Graph(const Specification& driver, const Specification& python)
        : driver_id_(attestation_id(driver.id)),
          python_id_(attestation_id(python.id)),
          driver_attestation_(driver.attestation_proto_base64),
          python_attestation_(python.attestation_proto_base64),
          driver_{driver_id_, driver.worker_protocol},
          python_{python_id_, python.worker_protocol} {}
    // The attestation texts are read when add_attestations runs: the specifications must outlive
    // the Graph, so temporaries are refused.
    template <class Specification>
        requires(!std::is_reference_v<Specification>)
    Graph(Specification&&, Specification&&) = delete;
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    validation::Enclave driver() const { return driver_; }
    validation::Enclave python() const { return python_; }
    std::vector<proto::data_room::ConfigurationElement>& elements() { return elements_; }

    // The driver's and then the Python enclave's attestation specification, decoded. The two may
    // share an id only with the same contents (models::enclave::check_repeated).
    error::Result<void> add_attestations();
    void add_static_node(std::string_view id, std::string_view content);
    // A leaf; rate limited when `rate_limited` and the room has a rate limit.
    void add_leaf(std::string_view name, bool is_required, bool rate_limited = false);
    void add_parameter(std::string_view name);
    // A container on the Python enclave with the dependencies as given.
    void add_container_node(std::string_view id, proto::compute_container::StaticImage image,
                            std::vector<std::string> dependencies);
    void add_container(Container container);
    // A node copying files of `upstream`'s output (mounted as "upstream") into its own; logs
    // kept whatever the features.
    void add_copy_node(std::string_view id, std::string_view upstream, std::vector<std::string> command);
    // The log and the timer-report companion of the container `node`.
    void add_debug_nodes(std::string_view node);
    void add_authentication_method(std::string pem);

    // Grants to the room's roles, listed in their user permissions by finish_room.
    void grant(std::span<const Grant> grants) { permissions_.grant(grants); }
    void grant(std::initializer_list<Grant> grants) { permissions_.grant(grants); }
    const RolePermissions& permissions() const { return permissions_; }

    // The rate limit of a room record (members rate_limit_publish_data_window_seconds and
    // rate_limit_publish_data_num_per_window): the rate-limited leaves take at most that many
    // publications in that window.
    template <class Room>
    void limit_rate_as(const Room& room) {
        rate_limit_ = proto::data_room::WindowRateLimitingConfig{room.rate_limit_publish_data_window_seconds,
                                                                 room.rate_limit_publish_data_num_per_window};
    }

    // The bytes of an enclave resource at `path`; an empty content while the library does not
    // embed it, noted so that the compile refuses the room.
    std::string_view resource(std::optional<std::string_view> found, std::string_view path);
    void note_missing(std::string path) {
        if (!missing_) missing_ = std::move(path);
    }
    const std::optional<std::string>& missing_resource() const { return missing_; }

    // One user-permission element per user of `users`, holding `permissions`.
    void add_users(Role role, std::span<const std::string> users,
                   const std::vector<proto::data_room::Permission>& permissions);

    // The refusal of a room whose resources are not all embedded, after every other check.
    error::Result<void> refuse_missing(std::string_view subject) const;

    // The room of the elements made (the graph is left empty).
    proto::data_room::DataRoom data_room(std::string id, std::string name, proto::data_room::GovernanceProtocol governance);

private:
    std::string driver_id_;
    std::string python_id_;
    std::string_view driver_attestation_;
    std::string_view python_attestation_;
    validation::Enclave driver_;
    validation::Enclave python_;
    std::vector<proto::data_room::ConfigurationElement> elements_;
    std::optional<proto::data_room::WindowRateLimitingConfig> rate_limit_;
    std::optional<std::string> missing_;
    RolePermissions permissions_;
};

// "<family> compute version v<N>", the subject of a refusal.
std::string compute_version(std::string_view family, unsigned version);

// The end of a four-role room: the role checks, one user-permission element per user and role
// holding the role's grants (data partners where the room enables them, the service account where
// it has rights), the refusal of unembedded resources, then the room, governed by the affected
// data owners.
error::Result<proto::data_room::DataRoom> finish_room(Graph& graph, const Participants& participants,
                                                      std::string_view subject, std::string id, std::string name);
// finish_room with the users' elements kept per role (see CompiledRoom).
error::Result<CompiledRoom> finish_compiled_room(Graph& graph, const Participants& participants,
                                                 std::string_view subject, std::string id, std::string name);

// The format of the matching ids as the datasets hold them: SHA-256 hex where the room hashes
// them, else the room's format.
constexpr models::format_types::v0::FormatType validated_matching_id_format(models::format_types::v0::FormatType format, bool hashed) {
    return hashed ? models::format_types::v0::FormatType::HashSha256Hex : format;
}

// The advertiser's audiences: a matching id and an audience type per row, with `unique_pairs`
// each pair at most once (otherwise an empty table rule).
models::validation_config::ValidationConfig audiences_validation_config(models::format_types::v0::FormatType matching_id_format,
                                                                bool unique_pairs);

// Whether the feature list holds `flag`, byte for byte.
bool has(std::span<const std::string> features, std::string_view flag);

}  // namespace vob::media::graph
