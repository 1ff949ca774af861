// The platform driver's request and response envelopes (GcgRequest, GcgResponse) and the
// caller's authentication (UserAuth).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vob/proto/describe.hpp"
#include "vob/proto/error.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/proto/messages/identity_endorsement.hpp"

namespace vob::proto::gcg {

// ----- authentication --------------------------------------------------------------------------

struct Pki {
    // Fields 1 to 3 of Pki, all of the bytes kind in Describe<Pki>, so the strings can hold any
    // byte values.
    std::string cert_chain_pem{};  // bytes
    std::string signature{};       // bytes
    std::string id_mac{};          // bytes
    friend bool operator==(const Pki&, const Pki&) = default;
};

// Either part may be absent and then stays std::nullopt; pki is field 1 and enclave_endorsements
// is field 2, a message of the identity_endorsement module.
struct UserAuth {
    std::optional<Pki> pki{};
    std::optional<identity_endorsement::EnclaveEndorsements> enclave_endorsements{};
    friend bool operator==(const UserAuth&, const UserAuth&) = default;
};

// ----- requests --------------------------------------------------------------------------------

// Field 1 of the platform's message is always 0 here and is not modelled.
struct DataRoomMetadata {
    // Numbered from 2 on the wire; data_room_kind is a plain int32, so it can hold any number the
    // caller puts there.
    bool show_organization_logo = false;
    bool require_password = false;
    std::int32_t data_room_kind = 0;
    friend bool operator==(const DataRoomMetadata&, const DataRoomMetadata&) = default;
};

struct CreateDataRoomRequest {
    // All three parts are optional and stay std::nullopt when absent; data_room is field 1,
    // high_level_representation is 2 and data_room_metadata is 3.
    std::optional<data_room::DataRoom> data_room{};
    std::optional<std::string> high_level_representation{};  // bytes
    // Holds the whole output of encode_data_room_metadata, length prefix included, because that
    // function returns a length-delimited encoding.
    std::optional<std::string> data_room_metadata{};         // bytes: encode_data_room_metadata
    friend bool operator==(const CreateDataRoomRequest&, const CreateDataRoomRequest&) = default;
};

struct RetrieveDataRoomRequest {
    std::string data_room_id{};  // bytes
    friend bool operator==(const RetrieveDataRoomRequest&, const RetrieveDataRoomRequest&) = default;
};

// The dataset hash is field 1 and the room id field 2, the reverse of the other requests, where
// the room id comes first: the driver reads the fields in this order.
struct PublishDatasetRequest {
    std::string dataset_hash{};    // bytes
    std::string data_room_id{};    // bytes
    // leaf_id is the only text field of this request, and the others are bytes; the same leaf id
    // appears as text in RemovePublishedDatasetRequest and PublishedDataset.
    std::string leaf_id{};
    std::string encryption_key{};  // bytes
    std::string scope_id{};        // bytes
    friend bool operator==(const PublishDatasetRequest&, const PublishDatasetRequest&) = default;
};

struct RetrievePublishedDatasetsRequest {
    std::string data_room_id{};  // bytes
    friend bool operator==(const RetrievePublishedDatasetsRequest&, const RetrievePublishedDatasetsRequest&) = default;
};

struct RemovePublishedDatasetRequest {
    std::string data_room_id{};  // bytes
    // Names the dataset to remove by room and leaf, not by hash: data_room_id is field 1 and
    // leaf_id field 2.
    std::string leaf_id{};
    friend bool operator==(const RemovePublishedDatasetRequest&, const RemovePublishedDatasetRequest&) = default;
};

// Fields 3 and 6 of the platform's message are never set here and are not modelled.
struct ExecuteComputeRequest {
    std::string data_room_id{};  // bytes
    // Repeated text field 2; an empty vector puts no ids on the wire.
    std::vector<std::string> compute_node_ids{};
    std::string scope_id{};  // bytes
    // Map field 5; std::map keeps keys sorted and unique, so a key set twice keeps one value and
    // entries are visited in key order.
    std::map<std::string, std::string> parameters{};
    friend bool operator==(const ExecuteComputeRequest&, const ExecuteComputeRequest&) = default;
};

struct GcgRequest {
    using Request = std::variant<std::monostate, CreateDataRoomRequest, RetrieveDataRoomRequest, PublishDatasetRequest,
                                 RetrievePublishedDatasetsRequest, RemovePublishedDatasetRequest, ExecuteComputeRequest>;
    // user_auth is field 1 and lies outside the oneof; gcg_request is std::monostate until a case
    // is chosen, and holding one alternative drops any other.
    std::optional<UserAuth> user_auth{};
    Request gcg_request{};
    friend bool operator==(const GcgRequest&, const GcgRequest&) = default;
};

// ----- responses -------------------------------------------------------------------------------

struct DataRoomValidationError {
    // message is a plain string, empty when unset; the five optional fields after it stay
    // std::nullopt unless the response sets them.
    std::string message{};
    std::optional<std::uint64_t> permission_index{};
    std::optional<std::string> compute_node_id{};
    std::optional<std::string> user_permission_id{};
    std::optional<std::string> attestation_specification_id{};
    std::optional<std::string> authentication_method_id{};
    friend bool operator==(const DataRoomValidationError&, const DataRoomValidationError&) = default;
};

// Index 1 of the variant holds the room id as raw bytes (case 1) and index 2 holds the validation
// error (case 2); std::monostate means neither came.
struct CreateDataRoomResponse {
    // data_room_id (bytes) or data_room_validation_error
    std::variant<std::monostate, std::string, DataRoomValidationError> create_data_room_response{};
    friend bool operator==(const CreateDataRoomResponse&, const CreateDataRoomResponse&) = default;
};

struct RetrieveDataRoomResponse {
    // Field 1, the one part that DropLargeLists reads apart; decode_stored_gcg_response reports
    // whether its length and body were an exact encoding.
    std::optional<data_room::DataRoom> data_room{};
    // Stays empty after both decode_gcg_response and decode_stored_gcg_response, since both decode
    // with DropLargeLists, which drops field 2 here; code that needs commits cannot take them from
    // these results.
    std::vector<data_room::ConfigurationCommit> commits{};
    std::optional<std::string> high_level_representation{};  // bytes
    friend bool operator==(const RetrieveDataRoomResponse&, const RetrieveDataRoomResponse&) = default;
};

struct RetrieveCurrentDataRoomConfigurationResponse {
    // configuration is optional and pin is a plain byte string, empty when unset.
    std::optional<data_room::DataRoomConfiguration> configuration{};
    std::string pin{};  // bytes
    friend bool operator==(const RetrieveCurrentDataRoomConfigurationResponse&,
                           const RetrieveCurrentDataRoomConfigurationResponse&) = default;
};

struct RetrieveDataRoomStatusResponse {
    std::int32_t status = 0;  // enumeration; any number is kept
    friend bool operator==(const RetrieveDataRoomStatusResponse&, const RetrieveDataRoomStatusResponse&) = default;
};

struct RetrieveAuditLogResponse {
    std::string log{};  // bytes
    friend bool operator==(const RetrieveAuditLogResponse&, const RetrieveAuditLogResponse&) = default;
};

// Carries no fields; cases 6, 8, 10, 14 and 18 of GcgResponse all hold it, so only the variant
// index tells them apart.
struct EmptyResponse {
    friend bool operator==(const EmptyResponse&, const EmptyResponse&) = default;
};

// published_dataset_hashes reads only leaf_id (field 1) and dataset_hash (field 4) of these,
// straight from the raw bytes, with a repeated field's last value winning.
struct PublishedDataset {
    std::string leaf_id{};
    std::string user{};
    std::uint64_t timestamp = 0;
    std::string dataset_hash{};  // bytes
    friend bool operator==(const PublishedDataset&, const PublishedDataset&) = default;
};

struct RetrievePublishedDatasetsResponse {
    // Empty after decode_gcg_response, because DropLargeLists drops field 1 here; the entries are
    // still in the raw bytes, where published_dataset_hashes finds them.
    std::vector<PublishedDataset> published_datasets{};
    friend bool operator==(const RetrievePublishedDatasetsResponse&, const RetrievePublishedDatasetsResponse&) = default;
};

struct ExecuteComputeResponse {
    std::string job_id{};  // bytes
    friend bool operator==(const ExecuteComputeResponse&, const ExecuteComputeResponse&) = default;
};

struct JobStatusResponse {
    // Repeated text, one id per occurrence; empty when the response lists none.
    std::vector<std::string> complete_compute_node_ids{};
    friend bool operator==(const JobStatusResponse&, const JobStatusResponse&) = default;
};

struct GetResultsResponseChunk {
    std::string data{};  // bytes
    friend bool operator==(const GetResultsResponseChunk&, const GetResultsResponseChunk&) = default;
};

struct CreateConfigurationCommitResponse {
    std::string commit_id{};  // bytes
    friend bool operator==(const CreateConfigurationCommitResponse&, const CreateConfigurationCommitResponse&) = default;
};

struct RetrieveConfigurationCommitResponse {
    std::optional<data_room::ConfigurationCommit> commit{};
    std::optional<std::string> high_level_representation{};  // bytes
    friend bool operator==(const RetrieveConfigurationCommitResponse&, const RetrieveConfigurationCommitResponse&) = default;
};

struct GenerateMergeApprovalSignatureResponse {
    std::string signature{};  // bytes
    friend bool operator==(const GenerateMergeApprovalSignatureResponse&, const GenerateMergeApprovalSignatureResponse&) = default;
};

struct RetrieveConfigurationCommitApproversResponse {
    std::vector<std::string> approvers{};
    friend bool operator==(const RetrieveConfigurationCommitApproversResponse&,
                           const RetrieveConfigurationCommitApproversResponse&) = default;
};

struct CasAuxiliaryStateResponse {
    // success, index and value are fields 1 to 3; only value is optional, so a missing value stays
    // std::nullopt while success and index fall back to false and 0.
    bool success = false;
    std::uint64_t index = 0;
    std::optional<std::string> value{};  // bytes
    friend bool operator==(const CasAuxiliaryStateResponse&, const CasAuxiliaryStateResponse&) = default;
};

// One entry of ReadAuxiliaryStateResponse: the user as text, index as uint64 and value as raw
// bytes.
struct AuxiliaryStateValue {
    std::string user{};
    std::uint64_t index = 0;
    std::string value{};  // bytes
    friend bool operator==(const AuxiliaryStateValue&, const AuxiliaryStateValue&) = default;
};

struct ReadAuxiliaryStateResponse {
    // Held in field 2, not 1, as Describe<ReadAuxiliaryStateResponse> numbers it.
    std::vector<AuxiliaryStateValue> values{};
    friend bool operator==(const ReadAuxiliaryStateResponse&, const ReadAuxiliaryStateResponse&) = default;
};

struct AirlockQuotaInfo {
    std::string airlock_node_id{};
    // quota_bytes and used_quota_bytes are plain uint64 values taken as sent, fields 2 and 3.
    std::uint64_t quota_bytes = 0;
    std::uint64_t used_quota_bytes = 0;
    friend bool operator==(const AirlockQuotaInfo&, const AirlockQuotaInfo&) = default;
};

struct RetrieveUsedAirlockQuotaResponse {
    std::vector<AirlockQuotaInfo> airlock_quotas{};
    friend bool operator==(const RetrieveUsedAirlockQuotaResponse&, const RetrieveUsedAirlockQuotaResponse&) = default;
};

struct GetResultsSizeResponse {
    std::uint64_t size_bytes = 0;
    friend bool operator==(const GetResultsSizeResponse&, const GetResultsSizeResponse&) = default;
};

// The oneof gcg_response. Five members carry the same EmptyResponse, so members are told apart by
// the variant index: it equals the field number for members 1 to 23 (the Member constants name
// the ones the decompilers read), and the endorsement member 101 has index 24.
struct GcgResponse {
    using Response = std::variant<
        std::monostate, std::string /* 1 failure */, CreateDataRoomResponse, RetrieveDataRoomResponse,
        RetrieveCurrentDataRoomConfigurationResponse, RetrieveDataRoomStatusResponse, EmptyResponse /* 6 */,
        RetrieveAuditLogResponse, EmptyResponse /* 8 */, RetrievePublishedDatasetsResponse, EmptyResponse /* 10 */,
        ExecuteComputeResponse, JobStatusResponse, GetResultsResponseChunk, EmptyResponse /* 14 */,
        CreateConfigurationCommitResponse, RetrieveConfigurationCommitResponse, GenerateMergeApprovalSignatureResponse,
        EmptyResponse /* 18 */, RetrieveConfigurationCommitApproversResponse, CasAuxiliaryStateResponse,
        ReadAuxiliaryStateResponse, RetrieveUsedAirlockQuotaResponse, GetResultsSizeResponse,
        identity_endorsement::EndorsementResponse /* 101 */>;

    // These are variant indices, not field numbers in general; they match only because index
    // equals field number for 1 to 23. Since EmptyResponse appears five times,
    // std::get<EmptyResponse> and std::holds_alternative<EmptyResponse> do not compile, so test
    // index() against these constants, as in index() == Member::remove_published_dataset, and use
    // std::get with the index.
    enum Member : std::size_t {
        unset = 0,
        failure = 1,
        create_data_room = 2,
        retrieve_data_room = 3,
        publish_dataset = 8,
        retrieve_published_datasets = 9,
        remove_published_dataset = 10,
        execute_compute = 11,
        // The endorsement case is field 101 but index 24; it is the one listed constant that
        // differs from its field number.
        endorsement = 24,
    };

    // Holds std::monostate, Member::unset, when no case is set; holding one alternative drops any
    // other.
    Response gcg_response{};
    friend bool operator==(const GcgResponse&, const GcgResponse&) = default;
};

// ----- module boundary -------------------------------------------------------------------------

// The caller's length-delimited UserAuth; bytes after the message are ignored.
DecodeResult<UserAuth> decode_user_auth(std::string_view bytes);
// The driver's length-delimited response; bytes after the message are ignored. A retrieved room
// is checked against its DataRoom alone: its commits are read and checked but not kept (left
// empty), so that many small commits do not decode to many times their size. Published datasets
// are likewise read and checked but not kept (a dataset of two bytes would take over a hundred in
// memory): published_dataset_hashes reads what their readers need from the same bytes.
DecodeResult<GcgResponse> decode_gcg_response(std::string_view bytes);
// For each of `leaves`, the dataset hash of the last published dataset of that leaf, or none, in
// the retrieve_published_datasets case of a response that decode_gcg_response accepted with that
// case set (occurrences of the case merge, another case before them is overridden, as decoding
// has it). The hashes are views into `bytes`.
std::vector<std::optional<std::string_view>> published_dataset_hashes(std::string_view bytes,
                                                                     std::span<const std::string_view> leaves);

// A driver's response as decode_gcg_response reads it, with what the verification of a retrieved
// room needs besides: whether the retrieved room's DataRoom (its length and body) is exactly the
// encoding of what it decodes to, as decode_stored finds it for a stored room on its own, and how
// many bytes follow the response. How the rest of the response is spelled plays no part.
struct StoredGcgResponse {
    GcgResponse response;
    // Starts as true; decode_stored_gcg_response sets it from the reader's apart_exact when the
    // read succeeds.
    bool data_room_exact = true;
    // The input size minus the bytes that the length prefix and message took.
    std::size_t trailing_bytes = 0;
};
// On failure, returns the reading error alone, so neither data_room_exact nor trailing_bytes is
// reported.
DecodeResult<StoredGcgResponse> decode_stored_gcg_response(std::string_view bytes);
// Length-delimited encodings.
std::string encode_gcg_request(const GcgRequest& request);
std::string encode_data_room_metadata(const DataRoomMetadata& metadata);

}  // namespace vob::proto::gcg

namespace vob::proto {

// Each Describe below names a message and lists its fields by number, kind and member; the
// numbers, not member names or struct order, fix the wire layout, so renumbering a field stops
// earlier bytes from decoding to the same values.
template <> struct Describe<gcg::Pki> {
    using M = gcg::Pki;
    static constexpr std::string_view name = "Pki";
    static constexpr auto fields = field_list(
        bytes(1, "cert_chain_pem", &M::cert_chain_pem),
        bytes(2, "signature", &M::signature),
        bytes(3, "id_mac", &M::id_mac));
};

template <> struct Describe<gcg::UserAuth> {
    using M = gcg::UserAuth;
    static constexpr std::string_view name = "UserAuth";
    static constexpr auto fields = field_list(
        message(1, "pki", &M::pki),
        message(2, "enclave_endorsements", &M::enclave_endorsements));
};

template <> struct Describe<gcg::DataRoomMetadata> {
    using M = gcg::DataRoomMetadata;
    static constexpr std::string_view name = "DataRoomMetadata";
    // Lists fields 2 to 4 only, matching the struct, which leaves out field 1.
    static constexpr auto fields = field_list(
        boolean(2, "show_organization_logo", &M::show_organization_logo),
        boolean(3, "require_password", &M::require_password),
        int32(4, "data_room_kind", &M::data_room_kind));
};

template <> struct Describe<gcg::CreateDataRoomRequest> {
    using M = gcg::CreateDataRoomRequest;
    static constexpr std::string_view name = "CreateDataRoomRequest";
    static constexpr auto fields = field_list(
        message(1, "data_room", &M::data_room),
        bytes(2, "high_level_representation", &M::high_level_representation),
        bytes(3, "data_room_metadata", &M::data_room_metadata));
};

template <> struct Describe<gcg::RetrieveDataRoomRequest> {
    using M = gcg::RetrieveDataRoomRequest;
    static constexpr std::string_view name = "RetrieveDataRoomRequest";
    static constexpr auto fields = field_list(bytes(1, "data_room_id", &M::data_room_id));
};

template <> struct Describe<gcg::PublishDatasetRequest> {
    using M = gcg::PublishDatasetRequest;
    static constexpr std::string_view name = "PublishDatasetRequest";
    static constexpr auto fields = field_list(
        bytes(1, "dataset_hash", &M::dataset_hash),
        bytes(2, "data_room_id", &M::data_room_id),
        text(3, "leaf_id", &M::leaf_id),
        bytes(4, "encryption_key", &M::encryption_key),
        bytes(5, "scope_id", &M::scope_id));
};

template <> struct Describe<gcg::RetrievePublishedDatasetsRequest> {
    using M = gcg::RetrievePublishedDatasetsRequest;
    static constexpr std::string_view name = "RetrievePublishedDatasetsRequest";
    static constexpr auto fields = field_list(bytes(1, "data_room_id", &M::data_room_id));
};

template <> struct Describe<gcg::RemovePublishedDatasetRequest> {
    using M = gcg::RemovePublishedDatasetRequest;
    static constexpr std::string_view name = "RemovePublishedDatasetRequest";
    static constexpr auto fields = field_list(
        bytes(1, "data_room_id", &M::data_room_id),
        text(2, "leaf_id", &M::leaf_id));
};

template <> struct Describe<gcg::ExecuteComputeRequest> {
    using M = gcg::ExecuteComputeRequest;
    static constexpr std::string_view name = "ExecuteComputeRequest";
    // compute_node_ids goes through text() over a vector, which makes it a repeated field, and
    // parameters goes through map(); numbers 3 and 6 have no entry.
    static constexpr auto fields = field_list(
        bytes(1, "data_room_id", &M::data_room_id),
        text(2, "compute_node_ids", &M::compute_node_ids),
        bytes(4, "scope_id", &M::scope_id),
        map(5, "parameters", &M::parameters));
};

template <> struct Describe<gcg::GcgRequest> {
    using M = gcg::GcgRequest;
    static constexpr std::string_view name = "GcgRequest";
    // The cases follow the variant's alternatives after std::monostate: field 2 beside
    // CreateDataRoomRequest at index 1, up to field 11 beside ExecuteComputeRequest at index 6.
    // Field numbers 4 to 7 have no request case here.
    static constexpr auto fields = field_list(
        message(1, "user_auth", &M::user_auth),
        oneof("gcg_request", &M::gcg_request, case_message(2, "CreateDataRoomRequest"),
              case_message(3, "RetrieveDataRoomRequest"), case_message(8, "PublishDatasetRequest"),
              case_message(9, "RetrievePublishedDatasetsRequest"), case_message(10, "RemovePublishedDatasetRequest"),
              case_message(11, "ExecuteComputeRequest")));
};

template <> struct Describe<gcg::DataRoomValidationError> {
    using M = gcg::DataRoomValidationError;
    static constexpr std::string_view name = "DataRoomValidationError";
    static constexpr auto fields = field_list(
        text(1, "message", &M::message),
        uint64(2, "permission_index", &M::permission_index),
        text(3, "compute_node_id", &M::compute_node_id),
        text(4, "user_permission_id", &M::user_permission_id),
        text(5, "attestation_specification_id", &M::attestation_specification_id),
        text(6, "authentication_method_id", &M::authentication_method_id));
};

template <> struct Describe<gcg::CreateDataRoomResponse> {
    using M = gcg::CreateDataRoomResponse;
    static constexpr std::string_view name = "CreateDataRoomResponse";
    static constexpr auto fields = field_list(
        oneof("create_data_room_response", &M::create_data_room_response, case_bytes(1, "data_room_id"),
              case_message(2, "data_room_validation_error")));
};

template <> struct Describe<gcg::RetrieveDataRoomResponse> {
    using M = gcg::RetrieveDataRoomResponse;
    static constexpr std::string_view name = "RetrieveDataRoomResponse";
    // Field 2 (commits) is the one DropLargeLists drops and field 1 (data_room) the one it reads
    // apart, both by number; renumbering either means changing DropLargeLists as well.
    static constexpr auto fields = field_list(
        message(1, "data_room", &M::data_room),
        repeated(2, "commits", &M::commits),
        bytes(3, "high_level_representation", &M::high_level_representation));
};

template <> struct Describe<gcg::RetrieveCurrentDataRoomConfigurationResponse> {
    using M = gcg::RetrieveCurrentDataRoomConfigurationResponse;
    static constexpr std::string_view name = "RetrieveCurrentDataRoomConfigurationResponse";
    static constexpr auto fields = field_list(
        message(1, "configuration", &M::configuration),
        bytes(2, "pin", &M::pin));
};

template <> struct Describe<gcg::RetrieveDataRoomStatusResponse> {
    using M = gcg::RetrieveDataRoomStatusResponse;
    static constexpr std::string_view name = "RetrieveDataRoomStatusResponse";
    static constexpr auto fields = field_list(enumeration(1, "status", &M::status));
};

template <> struct Describe<gcg::RetrieveAuditLogResponse> {
    using M = gcg::RetrieveAuditLogResponse;
    static constexpr std::string_view name = "RetrieveAuditLogResponse";
    static constexpr auto fields = field_list(bytes(1, "log", &M::log));
};

template <> struct Describe<gcg::EmptyResponse> : NoFields {
    static constexpr std::string_view name = "EmptyResponse";
};

template <> struct Describe<gcg::PublishedDataset> {
    using M = gcg::PublishedDataset;
    static constexpr std::string_view name = "PublishedDataset";
    // Renumbering leaf_id or dataset_hash means changing the hand-written walk in
    // published_dataset_hashes, which reads fields 1 and 4 by number.
    static constexpr auto fields = field_list(
        text(1, "leaf_id", &M::leaf_id),
        text(2, "user", &M::user),
        uint64(3, "timestamp", &M::timestamp),
        bytes(4, "dataset_hash", &M::dataset_hash));
};

template <> struct Describe<gcg::RetrievePublishedDatasetsResponse> {
    using M = gcg::RetrievePublishedDatasetsResponse;
    static constexpr std::string_view name = "RetrievePublishedDatasetsResponse";
    // published_datasets is field 1, the number that both DropLargeLists and
    // published_dataset_hashes use by hand.
    static constexpr auto fields = field_list(repeated(1, "published_datasets", &M::published_datasets));
};

template <> struct Describe<gcg::ExecuteComputeResponse> {
    using M = gcg::ExecuteComputeResponse;
    static constexpr std::string_view name = "ExecuteComputeResponse";
    static constexpr auto fields = field_list(bytes(1, "job_id", &M::job_id));
};

template <> struct Describe<gcg::JobStatusResponse> {
    using M = gcg::JobStatusResponse;
    static constexpr std::string_view name = "JobStatusResponse";
    static constexpr auto fields = field_list(text(1, "complete_compute_node_ids", &M::complete_compute_node_ids));
};

template <> struct Describe<gcg::GetResultsResponseChunk> {
    using M = gcg::GetResultsResponseChunk;
    static constexpr std::string_view name = "GetResultsResponseChunk";
    static constexpr auto fields = field_list(bytes(1, "data", &M::data));
};

template <> struct Describe<gcg::CreateConfigurationCommitResponse> {
    using M = gcg::CreateConfigurationCommitResponse;
    static constexpr std::string_view name = "CreateConfigurationCommitResponse";
    static constexpr auto fields = field_list(bytes(1, "commit_id", &M::commit_id));
};

template <> struct Describe<gcg::RetrieveConfigurationCommitResponse> {
    using M = gcg::RetrieveConfigurationCommitResponse;
    static constexpr std::string_view name = "RetrieveConfigurationCommitResponse";
    static constexpr auto fields = field_list(
        message(1, "commit", &M::commit),
        bytes(2, "high_level_representation", &M::high_level_representation));
};

template <> struct Describe<gcg::GenerateMergeApprovalSignatureResponse> {
    using M = gcg::GenerateMergeApprovalSignatureResponse;
    static constexpr std::string_view name = "GenerateMergeApprovalSignatureResponse";
    static constexpr auto fields = field_list(bytes(1, "signature", &M::signature));
};

template <> struct Describe<gcg::RetrieveConfigurationCommitApproversResponse> {
    using M = gcg::RetrieveConfigurationCommitApproversResponse;
    static constexpr std::string_view name = "RetrieveConfigurationCommitApproversResponse";
    static constexpr auto fields = field_list(text(1, "approvers", &M::approvers));
};

template <> struct Describe<gcg::CasAuxiliaryStateResponse> {
    using M = gcg::CasAuxiliaryStateResponse;
    static constexpr std::string_view name = "CasAuxiliaryStateResponse";
    static constexpr auto fields = field_list(
        boolean(1, "success", &M::success),
        uint64(2, "index", &M::index),
        bytes(3, "value", &M::value));
};

template <> struct Describe<gcg::AuxiliaryStateValue> {
    using M = gcg::AuxiliaryStateValue;
    static constexpr std::string_view name = "AuxiliaryStateValue";
    static constexpr auto fields = field_list(
        text(1, "user", &M::user),
        uint64(2, "index", &M::index),
        bytes(3, "value", &M::value));
};

template <> struct Describe<gcg::ReadAuxiliaryStateResponse> {
    using M = gcg::ReadAuxiliaryStateResponse;
    static constexpr std::string_view name = "ReadAuxiliaryStateResponse";
    // values is field 2, and no field 1 is listed for this message.
    static constexpr auto fields = field_list(repeated(2, "values", &M::values));
};

template <> struct Describe<gcg::AirlockQuotaInfo> {
    using M = gcg::AirlockQuotaInfo;
    static constexpr std::string_view name = "AirlockQuotaInfo";
    static constexpr auto fields = field_list(
        text(1, "airlock_node_id", &M::airlock_node_id),
        uint64(2, "quota_bytes", &M::quota_bytes),
        uint64(3, "used_quota_bytes", &M::used_quota_bytes));
};

template <> struct Describe<gcg::RetrieveUsedAirlockQuotaResponse> {
    using M = gcg::RetrieveUsedAirlockQuotaResponse;
    static constexpr std::string_view name = "RetrieveUsedAirlockQuotaResponse";
    static constexpr auto fields = field_list(repeated(1, "airlock_quotas", &M::airlock_quotas));
};

template <> struct Describe<gcg::GetResultsSizeResponse> {
    using M = gcg::GetResultsSizeResponse;
    static constexpr std::string_view name = "GetResultsSizeResponse";
    static constexpr auto fields = field_list(uint64(1, "size_bytes", &M::size_bytes));
};

template <> struct Describe<gcg::GcgResponse> {
    using M = gcg::GcgResponse;
    static constexpr std::string_view name = "GcgResponse";
    // The only field of GcgResponse; published_dataset_hashes takes it with at<0> to tell response
    // cases from unknown fields, and case 9 is the number published_datasets_case holds. The cases
    // follow the variant order, so case 101 pairs with index 24; adding a case anywhere but the
    // end would shift later indices off their field numbers and off the Member constants.
    static constexpr auto fields = field_list(oneof(
        "gcg_response", &M::gcg_response, case_text(1, "failure"), case_message(2, "CreateDataRoomResponse"),
        case_message(3, "RetrieveDataRoomResponse"), case_message(4, "RetrieveCurrentDataRoomConfigurationResponse"),
        case_message(5, "RetrieveDataRoomStatusResponse"), case_message(6, "EmptyResponse"),
        case_message(7, "RetrieveAuditLogResponse"), case_message(8, "EmptyResponse"),
        case_message(9, "RetrievePublishedDatasetsResponse"), case_message(10, "EmptyResponse"),
        case_message(11, "ExecuteComputeResponse"), case_message(12, "JobStatusResponse"),
        case_message(13, "GetResultsResponseChunk"), case_message(14, "EmptyResponse"),
        case_message(15, "CreateConfigurationCommitResponse"), case_message(16, "RetrieveConfigurationCommitResponse"),
        case_message(17, "GenerateMergeApprovalSignatureResponse"), case_message(18, "EmptyResponse"),
        case_message(19, "RetrieveConfigurationCommitApproversResponse"), case_message(20, "CasAuxiliaryStateResponse"),
        case_message(21, "ReadAuxiliaryStateResponse"), case_message(22, "RetrieveUsedAirlockQuotaResponse"),
        case_message(23, "GetResultsSizeResponse"), case_message(101, "EndorsementResponse")));
};

}  // namespace vob::proto
