// RA-vazev requests and responses: the family's tables for the media request/response engine
// (vob/media/engine.hpp). The 38 kinds differ only in their entry: the driver request, the leaf
// or compute node addressed, and the parameter files of the audience payloads they carry
// ("generateAudience" as "generate_audience.json", "lalAudience" as "lal_audience.json").
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "vob/ab_media/audience/payloads.hpp"
#include "vob/ab_media/data_room.hpp"
#include "vob/media/request_records.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::ab_media {

using audience::RequestedAudiencePayload;

// File names of the two audience payloads, shared by generating and lookalike so that every
// compute kind carrying a payload names them the same way.
inline constexpr std::string_view generate_parameter = "generate_audience.json";
inline constexpr std::string_view lal_parameter = "lal_audience.json";

// A compute kind with the generate payload, and one with both payloads.
constexpr media::RequestKind generating(std::string_view name, std::string_view record, std::string_view node) {
    // A compute kind with one payload file; for example getLookalikeAudienceStatistics becomes
    // {name, record, ExecuteCompute, "get_lookalike_audience_statistics_id",
    // "generate_audience.json"}.
    return {name, record, media::Driver::ExecuteCompute, node, generate_parameter};
}
constexpr media::RequestKind lookalike(std::string_view name, std::string_view record, std::string_view node) {
    // Like generating, with lal_audience.json added after the generate file, so the files keep the
    // order of payload_members.
    return {name, record, media::Driver::ExecuteCompute, node, generate_parameter, lal_parameter};
}

// Traits type the media engine is instantiated with, through media::Request and media::Requests.
// It holds no state: only the Room and Payload types, the constant tables and texts, and three
// static hooks that forward to this family's free functions.
struct AbMediaRequestKinds {
    using Room = AbMediaDcr;
    using Payload = RequestedAudiencePayload;
    using enum media::Driver;

    // The request's own name, the same as the AbMediaRequest alias declared after the struct.
    static constexpr std::string_view request_name = "AbMediaRequest";
    // Index 0 pairs with generate_audience.json and index 1 with lal_audience.json, the order in
    // which each kind lists its parameter files. The kinds table below has 38 entries, and the
    // slice macros after the struct must list exactly its indices 0 to 37.
    static constexpr std::array<std::string_view, 2> payload_members{"generateAudience", "lalAudience"};

    // In the order the unknown-variant error lists them. The report nodes are the leaves'
    // validation reports ("<leaf>_validation_report") and the Python environment's report.
    static constexpr std::array<media::RequestKind, 38> kinds{{
        {"publishDataRoom", "PublishDataRoom", CreateDataRoom},
        {"retrieveDataRoom", "RetrieveDataRoom", RetrieveDataRoom},
        {"publishAudiencesDataset", "PublishAudiencesDataset", PublishDataset, "audiences"},
        {"unpublishAudiencesDataset", "UnpublishAudiencesDataset", RemovePublishedDataset, "audiences"},
        {"publishMatchingDataset", "PublishMatchingDataset", PublishDataset, "matching"},
        {"unpublishMatchingDataset", "UnpublishMatchingDataset", RemovePublishedDataset, "matching"},
        {"publishDemographicsDataset", "PublishDemographicsDataset", PublishDataset, "demographics"},
        {"unpublishDemographicsDataset", "UnpublishDemographicsDataset", RemovePublishedDataset, "demographics"},
        {"publishSegmentsDataset", "PublishSegmentsDataset", PublishDataset, "segments"},
        {"unpublishSegmentsDataset", "UnpublishSegmentsDataset", RemovePublishedDataset, "segments"},
        {"publishEmbeddingsDataset", "PublishEmbeddingsDataset", PublishDataset, "embeddings"},
        {"unpublishEmbeddingsDataset", "UnpublishEmbeddingsDataset", RemovePublishedDataset, "embeddings"},
        {"publishAudiencesJson", "PublishAudiencesJson", PublishDataset, "audiences.json"},
        {"unpublishAudiencesJson", "UnpublishAudiencesJson", RemovePublishedDataset, "audiences.json"},
        {"retrievePublishedDatasets", "RetrievePublishedDatasets", RetrievePublishedDatasets},
        {"computeInsights", "ComputeInsights", ExecuteCompute, "compute_insights"},
        {"getMatchingValidationReport", "GetMatchingValidationReport", ExecuteCompute, "matching_validation_report"},
        {"getSegmentsValidationReport", "GetSegmentsValidationReport", ExecuteCompute, "segments_validation_report"},
        {"getDemographicsValidationReport", "GetDemographicsValidationReport", ExecuteCompute,
         "demographics_validation_report"},
        {"getAudiencesValidationReport", "GetAudiencesValidationReport", ExecuteCompute, "audiences_validation_report"},
        generating("getLookalikeAudienceStatistics", "GetLookalikeAudienceStatistics",
                   "get_lookalike_audience_statistics_id"),
        {"computeOverlapStatistics", "ComputeOverlapStatistics", ExecuteCompute, "compute_overlap_statistics"},
        generating("getAudienceUserListForPublisher", "GetAudienceUserListForPublisher",
                   "get_audience_user_list_for_publisher"),
        generating("getAudienceUserListForAdvertiser", "GetAudienceUserListForAdvertiser",
                   "get_audience_user_list_for_advertiser"),
        lookalike("getAudienceUserListForPublisherLal", "GetAudienceUserListForPublisherLal",
                  "get_audience_user_list_for_publisher_lal"),
        lookalike("getAudienceUserListForAdvertiserLal", "GetAudienceUserListForAdvertiserLal",
                  "get_audience_user_list_for_advertiser_lal"),
        {"getAudiencesForPublisher", "GetAudiencesForPublisher", ExecuteCompute, "get_audiences_for_publisher"},
        {"getAudiencesForAdvertiser", "GetAudiencesForAdvertiser", ExecuteCompute, "get_audiences_for_advertiser"},
        {"ingestAudiencesReport", "IngestAudiencesReport", ExecuteCompute, "ingest_audiences_report"},
        {"retrieveModelQualityReport", "RetrieveModelQualityReport", ExecuteCompute, "retrieve_model_quality_report"},
        generating("runCreateAudienceUserList", "RunCreateAudienceUserList", "run_create_audience_user_list"),
        lookalike("runCreateAudienceUserListLal", "RunCreateAudienceUserListLal", "run_create_audience_user_list_lal"),
        generating("estimateAudienceSizeForAdvertiser", "EstimateAudienceSizeForAdvertiser",
                   "estimate_audience_size_for_advertiser"),
        generating("estimateAudienceSizeForPublisher", "EstimateAudienceSizeForPublisher",
                   "estimate_audience_size_for_publisher"),
        lookalike("estimateAudienceSizeForAdvertiserLal", "EstimateAudienceSizeForAdvertiserLal",
                  "estimate_audience_size_for_advertiser_lal"),
        lookalike("estimateAudienceSizeForPublisherLal", "EstimateAudienceSizeForPublisherLal",
                  "estimate_audience_size_for_publisher_lal"),
        {"getDataAttributes", "GetDataAttributes", ExecuteCompute, "get_data_attributes"},
        {"pythonEnvReport", "PythonEnvReport", ExecuteCompute, "qj_media_dcr_python_env_report"},
    }};
    // One fixed value for every room of this family, handed to the engine as a 32-bit integer.
    static constexpr std::int32_t room_type = 5;
    static constexpr std::string_view unexpected_response = "Unexpected GcgResponse, cannot decompile as AbMediaResponse";
    static constexpr std::string_view missing_representation =
        "High-level representation not set in DCR, cannot interpret as Media DCR";
    static constexpr std::string_view not_reproduced =
        "The recompiled Duveradu Duziruz DCR representation did not reproduce, verification failed";
    // Pairs each published leaf with the member name of its dataset hash. The five leaves are the
    // dataset nodes of kinds 2 to 11, while the audiences.json leaf of kinds 12 and 13 has no
    // entry here.
    static constexpr std::array<media::DatasetHash, 5> dataset_hashes{{
        {"audiences", "audiencesDatasetHashHex"},
        {"matching", "matchingDatasetHashHex"},
        {"demographics", "demographicsDatasetHashHex"},
        {"segments", "segmentsDatasetHashHex"},
        {"embeddings", "embeddingsDatasetHashHex"},
    }};

    // The qualified names are needed: an unqualified compile or write inside the struct would find
    // these static members and call itself. The room is only read.
    static error::Result<proto::data_room::DataRoom> compile(const Room& room) { return ab_media::compile(room); }
    static std::string write(const Room& room) { return ab_media::write(room); }
    // The payload is written with the generic JSON writer, so no family function is needed for it.
    static std::string write_payload(const Payload& payload) { return json::to_text(payload); }
};

using AbMediaRequest = media::Request<AbMediaRequestKinds>;

}  // namespace vob::ab_media

// The request's JSON is compiled once, in request_json.cpp.
VOB_JSON_EXTERN(vob::ab_media::AbMediaRequest);

// The kinds' records are compiled in request_json/slice<N>.cpp, a slice of the kinds to a
// file (a few kinds to a file keep each compile small). Every kind of the table has its index in
// one slice: a kind added to the table without it fails to build here.
#define VOB_AB_MEDIA_REQUEST_KINDS_SLICE1(X, F)                                                                 \
    X(F, 0) X(F, 1) X(F, 2) X(F, 3) X(F, 4) X(F, 5) X(F, 6) X(F, 7) X(F, 8) X(F, 9) X(F, 10) X(F, 11) X(F, 12)
// Slice 1 covers indices 0 to 12, this one 13 to 25 and slice 3 26 to 37, 38 in all, one for each
// entry of kinds.
#define VOB_AB_MEDIA_REQUEST_KINDS_SLICE2(X, F)                                                                  \
    X(F, 13) X(F, 14) X(F, 15) X(F, 16) X(F, 17) X(F, 18) X(F, 19) X(F, 20) X(F, 21) X(F, 22) X(F, 23) X(F, 24) \
    X(F, 25)
// A kind appended to the table as index 38 has to be added at the end of this list.
#define VOB_AB_MEDIA_REQUEST_KINDS_SLICE3(X, F)                                                                  \
    X(F, 26) X(F, 27) X(F, 28) X(F, 29) X(F, 30) X(F, 31) X(F, 32) X(F, 33) X(F, 34) X(F, 35) X(F, 36) X(F, 37)
// The full list in table order; X is applied to F and each index, so a macro passed as X expands
// once per kind.
#define VOB_AB_MEDIA_REQUEST_KINDS(X, F) \
    VOB_AB_MEDIA_REQUEST_KINDS_SLICE1(X, F) VOB_AB_MEDIA_REQUEST_KINDS_SLICE2(X, F) VOB_AB_MEDIA_REQUEST_KINDS_SLICE3(X, F)
// Declares the records of all 38 kinds through the full list, so files including this header do
// not compile them again.
VOB_MEDIA_REQUEST_RECORDS_EXTERN(vob::ab_media::AbMediaRequestKinds, VOB_AB_MEDIA_REQUEST_KINDS);
