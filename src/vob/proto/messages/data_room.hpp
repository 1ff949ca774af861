// The platform's data-room configuration messages: DataRoom and its configuration elements, and
// the configuration commits that change a room after creation.
//
// Build them by field assignment, for example
//     ConfigurationElement{.id = name, .element = ComputeNode{.node_name = name,
//                          .node = ComputeNodeBranch{.config = encode_container_worker_configuration(c),
//                                                    .protocol = ComputeNodeProtocol{.version = 1}}}}
// then encode a room with encode_data_room and a commit with encode_configuration_commit.
// Equality (==) compares every field, presence of nested messages and order of lists included.
// The oneofs keep their large cases in boxes (box.hpp), so that an element, a permission or a
// modification stays small in memory whatever it holds; read them with proto::get_if and proto::get.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vob/proto/decoded.hpp"
#include "vob/proto/describe.hpp"
#include "vob/proto/error.hpp"
#include "vob/proto/messages/attestation.hpp"

namespace vob::proto::data_room {

// ----- compute nodes ---------------------------------------------------------------------------

struct ComputeNodeLeaf {
    // Boolean field 1 of ComputeNodeLeaf; it defaults to false, and this flag is the whole content
    // of a leaf node case.
    bool is_required = false;
    friend bool operator==(const ComputeNodeLeaf&, const ComputeNodeLeaf&) = default;
};

// Same single boolean as ComputeNodeLeaf but a distinct type, which is what lets ComputeNode::Node
// tell the two cases apart (Leaf is oneof case 2, Parameter case 4).
struct ComputeNodeParameter {
    bool is_required = false;
    friend bool operator==(const ComputeNodeParameter&, const ComputeNodeParameter&) = default;
};

// Written as enumeration field 3 of ComputeNodeBranch; EnumNames below gives the text names, and
// Raw (0) is the value a new branch starts with.
enum class ComputeNodeOutputFormat : std::int32_t {
    Raw = 0,
    Zip = 1,
};

struct ComputeNodeProtocol {
    // uint32 field 1 and the only content of ComputeNodeProtocol; it starts at 0, so a branch that
    // needs a version sets protocol to a present message carrying it.
    std::uint32_t version = 0;
    friend bool operator==(const ComputeNodeProtocol&, const ComputeNodeProtocol&) = default;
};

// Held in ComputeNode::Node behind a Box, since its strings and vector would otherwise widen every
// node; fields are numbered 1 to 5 in declaration order.
struct ComputeNodeBranch {
    std::string config{};  // bytes: a worker configuration, length-delimited
    // Repeated text field 2; entries are kept as given, with no check for duplicates or for empty
    // strings in this type.
    std::vector<std::string> dependencies{};
    ComputeNodeOutputFormat output_format = ComputeNodeOutputFormat::Raw;
    // Optional message field 4, unlike output_format and the strings, which always hold a value.
    std::optional<ComputeNodeProtocol> protocol{};
    // Text field 5, stored as text whereas config (field 1) is bytes.
    std::string attestation_specification_id{};
    friend bool operator==(const ComputeNodeBranch&, const ComputeNodeBranch&) = default;
};

// Boxed in ComputeNode::Node like the branch; quota_bytes is uint64 field 1 and
// airlocked_dependency text field 2, both non-optional.
struct ComputeNodeAirlock {
    // uint64 and not optional, so an airlock always carries a quota, 0 when unset.
    std::uint64_t quota_bytes = 0;
    std::string airlocked_dependency{};
    friend bool operator==(const ComputeNodeAirlock&, const ComputeNodeAirlock&) = default;
};

struct WindowRateLimitingConfig {
    // uint32 field 1; together with num_max_executions it forms the only method RateLimitingConfig
    // can choose, oneof case 1 named Window.
    std::uint32_t time_window_seconds = 0;
    // uint32 field 2; both window fields start at 0 and this type sets no minimum.
    std::uint32_t num_max_executions = 0;
    friend bool operator==(const WindowRateLimitingConfig&, const WindowRateLimitingConfig&) = default;
};

struct RateLimitingConfig {
    // std::monostate leaves the method unchosen even when a RateLimitingConfig is present in
    // ComputeNode::rate_limiting.
    std::variant<std::monostate, WindowRateLimitingConfig> method{};
    friend bool operator==(const RateLimitingConfig&, const RateLimitingConfig&) = default;
};

// Only the branch and airlock cases are boxed; leaf and parameter hold one bool each and sit
// inline in the variant.
struct ComputeNode {
    using Node = std::variant<std::monostate, ComputeNodeLeaf, Box<ComputeNodeBranch>, ComputeNodeParameter, Box<ComputeNodeAirlock>>;
    std::string node_name{};
    // std::monostate means no node kind is chosen, and a node in that state carries just its name
    // and rate limit.
    Node node{};
    // Optional message field 5; when present it may still hold no method.
    std::optional<RateLimitingConfig> rate_limiting{};
    friend bool operator==(const ComputeNode&, const ComputeNode&) = default;
};

// ----- permissions -----------------------------------------------------------------------------

struct ExecuteComputePermission {
    // Text field 1; the boxed ExecuteComputePermission case in Permission holds just this string.
    std::string compute_node_id{};
    friend bool operator==(const ExecuteComputePermission&, const ExecuteComputePermission&) = default;
};
struct LeafCrudPermission {
    std::string leaf_node_id{};
    friend bool operator==(const LeafCrudPermission&, const LeafCrudPermission&) = default;
};
// Carries no data, so every instance equals every other and the type alone picks its case (3) in
// Permission; the other field-less permissions below work the same way.
struct RetrieveDataRoomPermission {
    friend bool operator==(const RetrieveDataRoomPermission&, const RetrieveDataRoomPermission&) = default;
};
struct RetrieveAuditLogPermission {
    friend bool operator==(const RetrieveAuditLogPermission&, const RetrieveAuditLogPermission&) = default;
};
struct RetrieveDataRoomStatusPermission {
    friend bool operator==(const RetrieveDataRoomStatusPermission&, const RetrieveDataRoomStatusPermission&) = default;
};
struct UpdateDataRoomStatusPermission {
    friend bool operator==(const UpdateDataRoomStatusPermission&, const UpdateDataRoomStatusPermission&) = default;
};
struct RetrievePublishedDatasetsPermission {
    friend bool operator==(const RetrievePublishedDatasetsPermission&, const RetrievePublishedDatasetsPermission&) = default;
};
struct DryRunPermission {
    friend bool operator==(const DryRunPermission&, const DryRunPermission&) = default;
};
struct GenerateMergeSignaturePermission {
    friend bool operator==(const GenerateMergeSignaturePermission&, const GenerateMergeSignaturePermission&) = default;
};
struct ExecuteDevelopmentComputePermission {
    friend bool operator==(const ExecuteDevelopmentComputePermission&, const ExecuteDevelopmentComputePermission&) = default;
};
struct MergeConfigurationCommitPermission {
    friend bool operator==(const MergeConfigurationCommitPermission&, const MergeConfigurationCommitPermission&) = default;
};
struct RetrieveComputeResultPermission {
    // Text field 1, as in ExecuteComputePermission; the two differ only by type and by their case
    // numbers, 1 and 12.
    std::string compute_node_id{};
    friend bool operator==(const RetrieveComputeResultPermission&, const RetrieveComputeResultPermission&) = default;
};
struct CasAuxiliaryStatePermission {
    friend bool operator==(const CasAuxiliaryStatePermission&, const CasAuxiliaryStatePermission&) = default;
};
struct ReadAuxiliaryStatePermission {
    friend bool operator==(const ReadAuxiliaryStatePermission&, const ReadAuxiliaryStatePermission&) = default;
};

// Boxes only the three cases that hold a string; the eleven empty permission types sit inline,
// keeping the variant small.
struct Permission {
    using Variant = std::variant<std::monostate, Box<ExecuteComputePermission>, Box<LeafCrudPermission>, RetrieveDataRoomPermission,
                                 RetrieveAuditLogPermission, RetrieveDataRoomStatusPermission, UpdateDataRoomStatusPermission,
                                 RetrievePublishedDatasetsPermission, DryRunPermission, GenerateMergeSignaturePermission,
                                 ExecuteDevelopmentComputePermission, MergeConfigurationCommitPermission,
                                 Box<RetrieveComputeResultPermission>, CasAuxiliaryStatePermission, ReadAuxiliaryStatePermission>;
    // std::monostate means no permission case is set; a Permission{} still takes a slot in
    // UserPermission::permissions.
    Variant permission{};
    friend bool operator==(const Permission&, const Permission&) = default;
};

// email is text field 1, permissions repeated message field 2 and authentication_method_id text
// field 3; permissions keeps duplicates as given.
struct UserPermission {
    std::string email{};
    std::vector<Permission> permissions{};
    std::string authentication_method_id{};
    friend bool operator==(const UserPermission&, const UserPermission&) = default;
};

// ----- authentication --------------------------------------------------------------------------

struct PkiPolicy {
    std::string root_certificate_pem{};  // bytes
    friend bool operator==(const PkiPolicy&, const PkiPolicy&) = default;
};

struct DcrSecretPolicy {
    std::string dcr_secret_id{};  // bytes
    friend bool operator==(const DcrSecretPolicy&, const DcrSecretPolicy&) = default;
};

// Three independent optionals rather than a oneof, so any combination, none, one, two or all three
// policies, can be present at once.
struct AuthenticationMethod {
    std::optional<PkiPolicy> personal_pki{};
    // Same PkiPolicy type as personal_pki, told apart only by its field number, 2 instead of 1.
    std::optional<PkiPolicy> qj_pki{};
    // Optional like the two PKI policies; DcrSecretPolicy's identifier is bytes.
    std::optional<DcrSecretPolicy> dcr_secret{};
    friend bool operator==(const AuthenticationMethod&, const AuthenticationMethod&) = default;
};

// ----- the room --------------------------------------------------------------------------------

struct ConfigurationElement {
    using Element = std::variant<std::monostate, Box<ComputeNode>, Box<attestation::AttestationSpecification>,
                                 Box<UserPermission>, Box<AuthenticationMethod>>;
    // Text field 1; the element oneof takes cases 2 to 5, so no case number collides with it.
    std::string id{};
    // All four cases are boxed; std::monostate means the element holds nothing, which this type
    // allows.
    Element element{};
    friend bool operator==(const ConfigurationElement&, const ConfigurationElement&) = default;
};

struct DataRoomConfiguration {
    // Repeated message field 1; elements keep their given order and nothing here rejects two
    // elements sharing an id.
    std::vector<ConfigurationElement> elements{};
    friend bool operator==(const DataRoomConfiguration&, const DataRoomConfiguration&) = default;
};

// Field-less like AffectedDataOwnersApprovePolicy; GovernanceProtocol tells the two apart only by
// type, as policy cases 1 and 2.
struct StaticDataRoomPolicy {
    friend bool operator==(const StaticDataRoomPolicy&, const StaticDataRoomPolicy&) = default;
};

struct AffectedDataOwnersApprovePolicy {
    friend bool operator==(const AffectedDataOwnersApprovePolicy&, const AffectedDataOwnersApprovePolicy&) = default;
};

struct GovernanceProtocol {
    // std::monostate leaves the policy unchosen, distinct from an absent governance_protocol in
    // DataRoom.
    std::variant<std::monostate, StaticDataRoomPolicy, AffectedDataOwnersApprovePolicy> policy{};
    friend bool operator==(const GovernanceProtocol&, const GovernanceProtocol&) = default;
};

// Fields 1 to 5 in declaration order: three text fields, then governance_protocol and
// initial_configuration as optional messages.
struct DataRoom {
    std::string id{};
    std::string name{};
    std::string description{};
    // Optional message field 4; when present its policy oneof may still be empty.
    std::optional<GovernanceProtocol> governance_protocol{};
    // Optional, so a room may be encoded with no configuration at all, which differs from a
    // present but empty element list.
    std::optional<DataRoomConfiguration> initial_configuration{};
    friend bool operator==(const DataRoom&, const DataRoom&) = default;
};

// ----- commits ---------------------------------------------------------------------------------

struct AddModification {
    // Optional message field 1; an AddModification with no element is still a valid value of this
    // type.
    std::optional<ConfigurationElement> element{};
    friend bool operator==(const AddModification&, const AddModification&) = default;
};

struct ChangeModification {
    // Same single optional element as AddModification, kept as a separate type so the modification
    // variant can hold either.
    std::optional<ConfigurationElement> element{};
    friend bool operator==(const ChangeModification&, const ChangeModification&) = default;
};

struct DeleteModification {
    // Text field 1; deletion names an element by id rather than carrying the element.
    std::string id{};
    friend bool operator==(const DeleteModification&, const DeleteModification&) = default;
};

struct ConfigurationModification {
    // All three cases are boxed; std::monostate means the modification is unset.
    std::variant<std::monostate, Box<AddModification>, Box<ChangeModification>, Box<DeleteModification>> modification{};
    friend bool operator==(const ConfigurationModification&, const ConfigurationModification&) = default;
};

// Fields 1 to 5; data_room_id is bytes here although DataRoom::id is a text field.
struct ConfigurationCommit {
    std::string id{};
    std::string name{};
    std::string data_room_id{};           // bytes
    std::string data_room_history_pin{};  // bytes
    // Repeated message field 5, kept in the order given.
    std::vector<ConfigurationModification> modifications{};
    friend bool operator==(const ConfigurationCommit&, const ConfigurationCommit&) = default;
};

// ----- module boundary -------------------------------------------------------------------------

// Length-delimited encodings (the varint of the size, then the message).
std::string encode_data_room(const DataRoom& room);
std::string encode_configuration_commit(const ConfigurationCommit& commit);

// Length-delimited decodings of stored rooms and commits; bytes after the message are ignored.
// The result is the message together with whether the stored bytes are exactly its encoding
// (Decoded), which verification requires.
DecodeResult<Decoded<DataRoom>> decode_data_room(std::string_view bytes);
// Both decoders forward to decode_stored with the message type as the only difference, so they
// share its handling of trailing bytes.
DecodeResult<Decoded<ConfigurationCommit>> decode_configuration_commit(std::string_view bytes);

}  // namespace vob::proto::data_room

namespace vob::proto {

// The array length is fixed at 2, so adding an enumerator to ComputeNodeOutputFormat needs both a
// larger size and a new pair.
template <> struct EnumNames<data_room::ComputeNodeOutputFormat> {
    static constexpr std::array<std::pair<data_room::ComputeNodeOutputFormat, std::string_view>, 2> values{{
        {data_room::ComputeNodeOutputFormat::Raw, "Raw"},
        {data_room::ComputeNodeOutputFormat::Zip, "Zip"},
    }};
};

template <> struct Describe<data_room::ComputeNodeLeaf> {
    using M = data_room::ComputeNodeLeaf;
    static constexpr std::string_view name = "ComputeNodeLeaf";
    // Boolean field 1, the same layout as ComputeNodeParameter below.
    static constexpr auto fields = field_list(boolean(1, "is_required", &M::is_required));
};

template <> struct Describe<data_room::ComputeNodeParameter> {
    using M = data_room::ComputeNodeParameter;
    static constexpr std::string_view name = "ComputeNodeParameter";
    static constexpr auto fields = field_list(boolean(1, "is_required", &M::is_required));
};

template <> struct Describe<data_room::ComputeNodeProtocol> {
    using M = data_room::ComputeNodeProtocol;
    static constexpr std::string_view name = "ComputeNodeProtocol";
    static constexpr auto fields = field_list(uint32(1, "version", &M::version));
};

template <> struct Describe<data_room::ComputeNodeBranch> {
    using M = data_room::ComputeNodeBranch;
    static constexpr std::string_view name = "ComputeNodeBranch";
    // config goes through bytes and dependencies through text, though both are std::string
    // members; output_format uses EnumNames above.
    static constexpr auto fields = field_list(
        bytes(1, "config", &M::config),
        text(2, "dependencies", &M::dependencies),
        enumeration(3, "output_format", &M::output_format),
        message(4, "protocol", &M::protocol),
        text(5, "attestation_specification_id", &M::attestation_specification_id));
};

template <> struct Describe<data_room::ComputeNodeAirlock> {
    using M = data_room::ComputeNodeAirlock;
    static constexpr std::string_view name = "ComputeNodeAirlock";
    static constexpr auto fields = field_list(
        uint64(1, "quota_bytes", &M::quota_bytes),
        text(2, "airlocked_dependency", &M::airlocked_dependency));
};

template <> struct Describe<data_room::WindowRateLimitingConfig> {
    using M = data_room::WindowRateLimitingConfig;
    static constexpr std::string_view name = "WindowRateLimitingConfig";
    static constexpr auto fields = field_list(
        uint32(1, "time_window_seconds", &M::time_window_seconds),
        uint32(2, "num_max_executions", &M::num_max_executions));
};

template <> struct Describe<data_room::RateLimitingConfig> {
    using M = data_room::RateLimitingConfig;
    static constexpr std::string_view name = "RateLimitingConfig";
    // Single case, Window, as number 1, pairing with WindowRateLimitingConfig, the variant's only
    // alternative after std::monostate.
    static constexpr auto fields = field_list(oneof("method", &M::method, case_message(1, "Window")));
};

// The node oneof is written at its lowest number (2), so an airlock (6) precedes rate_limiting (5).
template <> struct Describe<data_room::ComputeNode> {
    using M = data_room::ComputeNode;
    static constexpr std::string_view name = "ComputeNode";
    // Case numbers pair by position with the Node alternatives: Leaf 2, Branch 3, Parameter 4,
    // Airlock 6; so a Box<ComputeNodeAirlock> is written as field 6.
    static constexpr auto fields = field_list(
        text(1, "node_name", &M::node_name),
        oneof("node", &M::node, case_message(2, "Leaf"), case_message(3, "Branch"), case_message(4, "Parameter"),
              case_message(6, "Airlock")),
        message(5, "rate_limiting", &M::rate_limiting));
};

template <> struct Describe<data_room::ExecuteComputePermission> {
    using M = data_room::ExecuteComputePermission;
    static constexpr std::string_view name = "ExecuteComputePermission";
    static constexpr auto fields = field_list(text(1, "compute_node_id", &M::compute_node_id));
};
template <> struct Describe<data_room::LeafCrudPermission> {
    using M = data_room::LeafCrudPermission;
    static constexpr std::string_view name = "LeafCrudPermission";
    static constexpr auto fields = field_list(text(1, "leaf_node_id", &M::leaf_node_id));
};
template <> struct Describe<data_room::RetrieveComputeResultPermission> {
    using M = data_room::RetrieveComputeResultPermission;
    static constexpr std::string_view name = "RetrieveComputeResultPermission";
    static constexpr auto fields = field_list(text(1, "compute_node_id", &M::compute_node_id));
};

// Messages without fields.
template <> struct Describe<data_room::RetrieveDataRoomPermission> : NoFields {
    static constexpr std::string_view name = "RetrieveDataRoomPermission";
};
template <> struct Describe<data_room::RetrieveAuditLogPermission> : NoFields {
    static constexpr std::string_view name = "RetrieveAuditLogPermission";
};
template <> struct Describe<data_room::RetrieveDataRoomStatusPermission> : NoFields {
    static constexpr std::string_view name = "RetrieveDataRoomStatusPermission";
};
template <> struct Describe<data_room::UpdateDataRoomStatusPermission> : NoFields {
    static constexpr std::string_view name = "UpdateDataRoomStatusPermission";
};
template <> struct Describe<data_room::RetrievePublishedDatasetsPermission> : NoFields {
    static constexpr std::string_view name = "RetrievePublishedDatasetsPermission";
};
template <> struct Describe<data_room::DryRunPermission> : NoFields {
    static constexpr std::string_view name = "DryRunPermission";
};
template <> struct Describe<data_room::GenerateMergeSignaturePermission> : NoFields {
    static constexpr std::string_view name = "GenerateMergeSignaturePermission";
};
template <> struct Describe<data_room::ExecuteDevelopmentComputePermission> : NoFields {
    static constexpr std::string_view name = "ExecuteDevelopmentComputePermission";
};
template <> struct Describe<data_room::MergeConfigurationCommitPermission> : NoFields {
    static constexpr std::string_view name = "MergeConfigurationCommitPermission";
};
template <> struct Describe<data_room::CasAuxiliaryStatePermission> : NoFields {
    static constexpr std::string_view name = "CasAuxiliaryStatePermission";
};
template <> struct Describe<data_room::ReadAuxiliaryStatePermission> : NoFields {
    static constexpr std::string_view name = "ReadAuxiliaryStatePermission";
};
// The two governance policies are field-less too; NoFields supplies the rest of their description.
template <> struct Describe<data_room::StaticDataRoomPolicy> : NoFields {
    static constexpr std::string_view name = "StaticDataRoomPolicy";
};
template <> struct Describe<data_room::AffectedDataOwnersApprovePolicy> : NoFields {
    static constexpr std::string_view name = "AffectedDataOwnersApprovePolicy";
};

template <> struct Describe<data_room::Permission> {
    using M = data_room::Permission;
    static constexpr std::string_view name = "Permission";
    // Fourteen cases, numbered 1 to 14 in the order of Permission::Variant's alternatives after
    // std::monostate; for example the twelfth, Box<RetrieveComputeResultPermission>, is case 12.
    static constexpr auto fields = field_list(oneof(
        "permission", &M::permission, case_message(1, "ExecuteComputePermission"), case_message(2, "LeafCrudPermission"),
        case_message(3, "RetrieveDataRoomPermission"), case_message(4, "RetrieveAuditLogPermission"),
        case_message(5, "RetrieveDataRoomStatusPermission"), case_message(6, "UpdateDataRoomStatusPermission"),
        case_message(7, "RetrievePublishedDatasetsPermission"), case_message(8, "DryRunPermission"),
        case_message(9, "GenerateMergeSignaturePermission"), case_message(10, "ExecuteDevelopmentComputePermission"),
        case_message(11, "MergeConfigurationCommitPermission"), case_message(12, "RetrieveComputeResultPermission"),
        case_message(13, "CasAuxiliaryStatePermission"), case_message(14, "ReadAuxiliaryStatePermission")));
};

template <> struct Describe<data_room::UserPermission> {
    using M = data_room::UserPermission;
    static constexpr std::string_view name = "UserPermission";
    // permissions is repeated, each Permission encoded as its own nested message with one oneof
    // case.
    static constexpr auto fields = field_list(
        text(1, "email", &M::email),
        repeated(2, "permissions", &M::permissions),
        text(3, "authentication_method_id", &M::authentication_method_id));
};

template <> struct Describe<data_room::PkiPolicy> {
    using M = data_room::PkiPolicy;
    static constexpr std::string_view name = "PkiPolicy";
    static constexpr auto fields = field_list(bytes(1, "root_certificate_pem", &M::root_certificate_pem));
};

template <> struct Describe<data_room::DcrSecretPolicy> {
    using M = data_room::DcrSecretPolicy;
    static constexpr std::string_view name = "DcrSecretPolicy";
    static constexpr auto fields = field_list(bytes(1, "dcr_secret_id", &M::dcr_secret_id));
};

template <> struct Describe<data_room::AuthenticationMethod> {
    using M = data_room::AuthenticationMethod;
    static constexpr std::string_view name = "AuthenticationMethod";
    // dcr_secret takes field 3 with DcrSecretPolicy; nothing in the description ties the three
    // fields together, matching the struct's independent optionals.
    static constexpr auto fields = field_list(
        message(1, "personal_pki", &M::personal_pki),
        message(2, "qj_pki", &M::qj_pki),
        message(3, "dcr_secret", &M::dcr_secret));
};

template <> struct Describe<data_room::ConfigurationElement> {
    using M = data_room::ConfigurationElement;
    static constexpr std::string_view name = "ConfigurationElement";
    // id is field 1 and the element cases take 2 to 5 in variant order: ComputeNode,
    // AttestationSpecification, UserPermission, AuthenticationMethod.
    static constexpr auto fields = field_list(
        text(1, "id", &M::id),
        oneof("element", &M::element, case_message(2, "ComputeNode"), case_message(3, "AttestationSpecification"),
              case_message(4, "UserPermission"), case_message(5, "AuthenticationMethod")));
};

template <> struct Describe<data_room::DataRoomConfiguration> {
    using M = data_room::DataRoomConfiguration;
    static constexpr std::string_view name = "DataRoomConfiguration";
    static constexpr auto fields = field_list(repeated(1, "elements", &M::elements));
};

template <> struct Describe<data_room::GovernanceProtocol> {
    using M = data_room::GovernanceProtocol;
    static constexpr std::string_view name = "GovernanceProtocol";
    // Cases 1 and 2 follow the variant order after std::monostate.
    static constexpr auto fields = field_list(
        oneof("policy", &M::policy, case_message(1, "StaticDataRoomPolicy"), case_message(2, "AffectedDataOwnersApprovePolicy")));
};

template <> struct Describe<data_room::DataRoom> {
    using M = data_room::DataRoom;
    static constexpr std::string_view name = "DataRoom";
    static constexpr auto fields = field_list(
        text(1, "id", &M::id),
        text(2, "name", &M::name),
        text(3, "description", &M::description),
        message(4, "governance_protocol", &M::governance_protocol),
        message(5, "initial_configuration", &M::initial_configuration));
};

template <> struct Describe<data_room::AddModification> {
    using M = data_room::AddModification;
    static constexpr std::string_view name = "AddModification";
    // Add and Change are described identically, one message field 1 named element; only
    // ConfigurationModification's case number tells them apart on the wire.
    static constexpr auto fields = field_list(message(1, "element", &M::element));
};

template <> struct Describe<data_room::ChangeModification> {
    using M = data_room::ChangeModification;
    static constexpr std::string_view name = "ChangeModification";
    static constexpr auto fields = field_list(message(1, "element", &M::element));
};

template <> struct Describe<data_room::DeleteModification> {
    using M = data_room::DeleteModification;
    static constexpr std::string_view name = "DeleteModification";
    // A deletion is described by its id alone, text field 1.
    static constexpr auto fields = field_list(text(1, "id", &M::id));
};

template <> struct Describe<data_room::ConfigurationModification> {
    using M = data_room::ConfigurationModification;
    static constexpr std::string_view name = "ConfigurationModification";
    // Cases Add 1, Change 2, Delete 3, pairing by position with the boxed alternatives.
    static constexpr auto fields = field_list(
        oneof("modification", &M::modification, case_message(1, "Add"), case_message(2, "Change"), case_message(3, "Delete")));
};

template <> struct Describe<data_room::ConfigurationCommit> {
    using M = data_room::ConfigurationCommit;
    static constexpr std::string_view name = "ConfigurationCommit";
    // data_room_id and data_room_history_pin are bytes fields 3 and 4, while id and name are text
    // fields 1 and 2.
    static constexpr auto fields = field_list(
        text(1, "id", &M::id),
        text(2, "name", &M::name),
        bytes(3, "data_room_id", &M::data_room_id),
        bytes(4, "data_room_history_pin", &M::data_room_history_pin),
        repeated(5, "modifications", &M::modifications));
};

}  // namespace vob::proto
