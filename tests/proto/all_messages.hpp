// Every platform message, with the package it belongs to, for the tests that run over all of
// them (field-table checks, the oracle tool).
#pragma once

#include <string>
#include <string_view>

#include "vob/proto/messages/attestation.hpp"
#include "vob/proto/messages/azure_blob_storage_worker.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/proto/messages/data_source_s3_worker.hpp"
#include "vob/proto/messages/dataset_sink_worker.hpp"
#include "vob/proto/messages/gcg.hpp"
#include "vob/proto/messages/identity_endorsement.hpp"
#include "vob/proto/messages/s3_sink_worker.hpp"
#include "vob/proto/messages/sql_worker.hpp"
#include "vob/proto/messages/static_content.hpp"
#include "vob/proto/messages/synth_data_worker.hpp"

namespace vob::proto::testkit {

// Calls visit.template operator()<T>("package") for every message T.
template <class Visit>
void for_each_message(Visit&& visit) {
    namespace dr = data_room;
    namespace at = attestation;
    namespace ie = identity_endorsement;
    // data_room
    visit.template operator()<dr::DataRoom>("data_room");
    // The string passed with each type is the name of the namespace that type comes from, here
    // data_room. vob_proto_tool joins it, a dot and Describe<T>::name into a key. A command's text
    // after its first space must equal that key, so a misspelt package makes every command for
    // that type come back with status 2.
    visit.template operator()<dr::DataRoomConfiguration>("data_room");
    visit.template operator()<dr::ConfigurationElement>("data_room");
    visit.template operator()<dr::ComputeNode>("data_room");
    visit.template operator()<dr::ComputeNodeLeaf>("data_room");
    visit.template operator()<dr::ComputeNodeParameter>("data_room");
    visit.template operator()<dr::ComputeNodeBranch>("data_room");
    visit.template operator()<dr::ComputeNodeProtocol>("data_room");
    visit.template operator()<dr::ComputeNodeAirlock>("data_room");
    // Types that appear inside other messages are still listed one by one. Each therefore gets its
    // own key in the tool and can be decoded and encoded on its own, not only through the message
    // that contains it.
    visit.template operator()<dr::RateLimitingConfig>("data_room");
    visit.template operator()<dr::WindowRateLimitingConfig>("data_room");
    visit.template operator()<dr::GovernanceProtocol>("data_room");
    visit.template operator()<dr::StaticDataRoomPolicy>("data_room");
    visit.template operator()<dr::AffectedDataOwnersApprovePolicy>("data_room");
    visit.template operator()<dr::UserPermission>("data_room");
    visit.template operator()<dr::Permission>("data_room");
    visit.template operator()<dr::ExecuteComputePermission>("data_room");
    visit.template operator()<dr::LeafCrudPermission>("data_room");
    visit.template operator()<dr::RetrieveDataRoomPermission>("data_room");
    visit.template operator()<dr::RetrieveAuditLogPermission>("data_room");
    visit.template operator()<dr::RetrieveDataRoomStatusPermission>("data_room");
    visit.template operator()<dr::UpdateDataRoomStatusPermission>("data_room");
    visit.template operator()<dr::RetrievePublishedDatasetsPermission>("data_room");
    visit.template operator()<dr::DryRunPermission>("data_room");
    visit.template operator()<dr::GenerateMergeSignaturePermission>("data_room");
    visit.template operator()<dr::ExecuteDevelopmentComputePermission>("data_room");
    visit.template operator()<dr::MergeConfigurationCommitPermission>("data_room");
    visit.template operator()<dr::RetrieveComputeResultPermission>("data_room");
    visit.template operator()<dr::CasAuxiliaryStatePermission>("data_room");
    visit.template operator()<dr::ReadAuxiliaryStatePermission>("data_room");
    // Each call instantiates visit's operator() for one more type. In vob_proto_tool that takes
    // the address of run<T>, so every type listed here must work with decode_length_prefixed,
    // encode_length_prefixed, debug_text and debug_text_pretty, or the tool does not compile.
    visit.template operator()<dr::AuthenticationMethod>("data_room");
    visit.template operator()<dr::PkiPolicy>("data_room");
    visit.template operator()<dr::DcrSecretPolicy>("data_room");
    visit.template operator()<dr::ConfigurationCommit>("data_room");
    visit.template operator()<dr::ConfigurationModification>("data_room");
    visit.template operator()<dr::AddModification>("data_room");
    visit.template operator()<dr::ChangeModification>("data_room");
    visit.template operator()<dr::DeleteModification>("data_room");
    // attestation
    visit.template operator()<at::AttestationSpecification>("attestation");
    // The alias at only shortens the type. The package text stays the full namespace name, so the
    // keys read attestation followed by the message name, not at.
    visit.template operator()<at::AttestationSpecificationIntelEpid>("attestation");
    visit.template operator()<at::AttestationSpecificationIntelDcap>("attestation");
    visit.template operator()<at::AttestationSpecificationAwsNitro>("attestation");
    visit.template operator()<at::AttestationSpecificationAmdSnp>("attestation");
    visit.template operator()<at::AttestationSpecificationIntelDcapMrsigner>("attestation");
    // gcg
    visit.template operator()<gcg::GcgRequest>("gcg");
    // Requests and responses of gcg are visited alike. The tool does not tell them apart and runs
    // the same decode and mode on whichever type the command names.
    visit.template operator()<gcg::UserAuth>("gcg");
    visit.template operator()<gcg::Pki>("gcg");
    visit.template operator()<gcg::DataRoomMetadata>("gcg");
    visit.template operator()<gcg::CreateDataRoomRequest>("gcg");
    visit.template operator()<gcg::RetrieveDataRoomRequest>("gcg");
    visit.template operator()<gcg::PublishDatasetRequest>("gcg");
    visit.template operator()<gcg::RetrievePublishedDatasetsRequest>("gcg");
    visit.template operator()<gcg::RemovePublishedDatasetRequest>("gcg");
    visit.template operator()<gcg::ExecuteComputeRequest>("gcg");
    // A message left out of this list gets no runner. The tool answers any command naming it with
    // status 2 and the text "unknown command" followed by the command, without looking at the
    // payload.
    visit.template operator()<gcg::GcgResponse>("gcg");
    visit.template operator()<gcg::CreateDataRoomResponse>("gcg");
    visit.template operator()<gcg::DataRoomValidationError>("gcg");
    visit.template operator()<gcg::RetrieveDataRoomResponse>("gcg");
    visit.template operator()<gcg::RetrieveCurrentDataRoomConfigurationResponse>("gcg");
    visit.template operator()<gcg::RetrieveDataRoomStatusResponse>("gcg");
    visit.template operator()<gcg::RetrieveAuditLogResponse>("gcg");
    visit.template operator()<gcg::EmptyResponse>("gcg");
    visit.template operator()<gcg::RetrievePublishedDatasetsResponse>("gcg");
    // Order matters to the tool only when two calls give the same key. std::map::emplace keeps the
    // entry already present, so if two calls produce the same package and name, the earlier call's
    // runner is the one used.
    visit.template operator()<gcg::PublishedDataset>("gcg");
    visit.template operator()<gcg::ExecuteComputeResponse>("gcg");
    visit.template operator()<gcg::JobStatusResponse>("gcg");
    visit.template operator()<gcg::GetResultsResponseChunk>("gcg");
    visit.template operator()<gcg::CreateConfigurationCommitResponse>("gcg");
    visit.template operator()<gcg::RetrieveConfigurationCommitResponse>("gcg");
    visit.template operator()<gcg::GenerateMergeApprovalSignatureResponse>("gcg");
    visit.template operator()<gcg::RetrieveConfigurationCommitApproversResponse>("gcg");
    visit.template operator()<gcg::CasAuxiliaryStateResponse>("gcg");
    visit.template operator()<gcg::ReadAuxiliaryStateResponse>("gcg");
    visit.template operator()<gcg::AuxiliaryStateValue>("gcg");
    visit.template operator()<gcg::RetrieveUsedAirlockQuotaResponse>("gcg");
    visit.template operator()<gcg::AirlockQuotaInfo>("gcg");
    visit.template operator()<gcg::GetResultsSizeResponse>("gcg");
    // identity_endorsement
    visit.template operator()<ie::EnclaveEndorsement>("identity_endorsement");
    // As with at above, the ie alias shortens only the type; the keys use identity_endorsement in
    // full.
    visit.template operator()<ie::EnclaveEndorsements>("identity_endorsement");
    visit.template operator()<ie::EndorsementResponse>("identity_endorsement");
    visit.template operator()<ie::PkiEndorsementResponse>("identity_endorsement");
    visit.template operator()<ie::DcrSecretEndorsementResponse>("identity_endorsement");
    // workers
    visit.template operator()<compute_container::ContainerWorkerConfiguration>("compute_container");
    // From here on the package text still follows the namespace, not the header the type comes
    // from. compute_container is the text used here, although no included header carries that
    // name.
    visit.template operator()<compute_container::StaticImage>("compute_container");
    visit.template operator()<compute_container::MountPoint>("compute_container");
    visit.template operator()<compute_container::ProxyConfiguration>("compute_container");
    visit.template operator()<compute_container::ProxyDefault>("compute_container");
    visit.template operator()<compute_container::ProxyAllowList>("compute_container");
    visit.template operator()<static_content::StaticContentConfiguration>("static_content");
    visit.template operator()<static_content::StaticContent>("static_content");
    // The tool searches its map by exact text, so the package must be spelt compute_sql for every
    // type of this namespace. Two spellings within one namespace would split its messages across
    // two prefixes.
    visit.template operator()<compute_sql::SqlWorkerConfiguration>("compute_sql");
    visit.template operator()<compute_sql::ValidationConfiguration>("compute_sql");
    visit.template operator()<compute_sql::TableSchema>("compute_sql");
    visit.template operator()<compute_sql::NamedColumn>("compute_sql");
    visit.template operator()<compute_sql::ColumnType>("compute_sql");
    visit.template operator()<compute_sql::ComputationConfiguration>("compute_sql");
    visit.template operator()<compute_sql::PrivacySettings>("compute_sql");
    visit.template operator()<compute_sql::Constraint>("compute_sql");
    visit.template operator()<compute_sql::TableDependencyMapping>("compute_sql");
    visit.template operator()<synth_data::SynthDataWorkerConfiguration>("synth_data");
    visit.template operator()<synth_data::Column>("synth_data");
    visit.template operator()<synth_data::SynthColumnFormat>("synth_data");
    visit.template operator()<synth_data::SynthColumnMask>("synth_data");
    visit.template operator()<compute_s3_sink::S3SinkWorkerConfiguration>("compute_s3_sink");
    visit.template operator()<compute_s3_sink::CredentialsDependency>("compute_s3_sink");
    visit.template operator()<compute_s3_sink::PredefinedCredentials>("compute_s3_sink");
    visit.template operator()<compute_s3_sink::S3Object>("compute_s3_sink");
    visit.template operator()<compute_s3_sink::S3ZipFormat>("compute_s3_sink");
    visit.template operator()<compute_s3_sink::S3SingleFile>("compute_s3_sink");
    visit.template operator()<compute_s3_sink::S3AllFiles>("compute_s3_sink");
    visit.template operator()<compute_s3_sink::S3RawFormat>("compute_s3_sink");
    // The visitor receives a string literal. The tool's lambda takes it as std::string_view and
    // copies it into a std::string key, so the key does not depend on the view after the call.
    visit.template operator()<dataset_sink::DatasetSinkWorkerConfiguration>("dataset_sink");
    visit.template operator()<dataset_sink::SinkInput>("dataset_sink");
    visit.template operator()<dataset_sink::RawFile>("dataset_sink");
    visit.template operator()<dataset_sink::SinkInputZip>("dataset_sink");
    visit.template operator()<dataset_sink::AllFiles>("dataset_sink");
    visit.template operator()<dataset_sink::FileSelection>("dataset_sink");
    visit.template operator()<dataset_sink::SingleFile>("dataset_sink");
    visit.template operator()<data_source_s3::DataSourceS3WorkerConfiguration>("data_source_s3");
    visit.template operator()<data_source_s3::S3Source>("data_source_s3");
    // The azure_blob_storage types are visited last. For the tool this only sets the order of
    // insertion into its sorted map, and its lookups do not depend on that order.
    visit.template operator()<azure_blob_storage::AzureBlobStorageWorkerConfiguration>("azure_blob_storage");
    visit.template operator()<azure_blob_storage::AzureDownload>("azure_blob_storage");
    visit.template operator()<azure_blob_storage::AzureUpload>("azure_blob_storage");
    visit.template operator()<azure_blob_storage::AzureBlob>("azure_blob_storage");
    visit.template operator()<azure_blob_storage::AzureRawFormat>("azure_blob_storage");
    visit.template operator()<azure_blob_storage::AzureZipFormat>("azure_blob_storage");
    // The function returns nothing after the last call. A visitor that collects results, as the
    // tool does with its map of runners, must keep them through its own captures.
    visit.template operator()<azure_blob_storage::AzureSingleFile>("azure_blob_storage");
}

}  // namespace vob::proto::testkit
