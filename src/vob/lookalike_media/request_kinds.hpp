// Lookalike-media requests and responses: the family's tables for the media request/response
// engine (vob/media/engine.hpp) and the requested-audience parameter of getLookalikeAudience.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "vob/lookalike_media/data_room.hpp"
#include "vob/media/request_records.hpp"

namespace vob::lookalike_media {

// The audience whose users getLookalikeAudience asks for; the room's scripts read it as the
// parameter "requested_audience.json".
struct RequestedAudiencePayload {
    // Written under the JSON key "audienceType"; the room's get_lookalike_audience container reads
    // the whole payload through the mounted parameter.
    std::string audience_type;
    media::Reach reach;
    // Defaulted equality compares audience_type, then reach, member by member.
    friend bool operator==(const RequestedAudiencePayload&, const RequestedAudiencePayload&) = default;
};

// Found by the JSON library through the json::For tag: the record is named
// "RequestedAudiencePayload", maps the camel-case keys onto the snake-case fields and marks both
// members required.
constexpr auto describe(json::For<RequestedAudiencePayload>) {
    using T = RequestedAudiencePayload;
    return json::record<T>("RequestedAudiencePayload", json::required("audienceType", &T::audience_type),
                           json::required("reach", &T::reach));
}

// {"audienceType":...,"reach":...}; reach null when not finite.
std::string write_payload(const RequestedAudiencePayload& payload);

// The traits the generic media engine is instantiated with: media::Request reads the tables below
// to map a request name to its driver and node, and the three static functions hand the room and
// payload work back to this family's free functions.
struct LookalikeMediaRequestKinds {
    using Room = LookalikeMediaDataRoom;
    using Payload = RequestedAudiencePayload;
    using enum media::Driver;

    static constexpr std::string_view request_name = "LookalikeMediaRequest";
    // Each row gives the JSON request name, the record name and the engine driver, then, where
    // present, the leaf or compute node it acts on and, for getLookalikeAudience alone, the
    // parameter node it fills. A row's index is its kind number: the SLICE macros below and the
    // request_json files instantiate records by index, so reordering rows renumbers kinds, and
    // adding a row needs the size 25 raised to match.
    static constexpr std::array<media::RequestKind, 25> kinds{{
        {"publishDataRoom", "PublishDataRoom", CreateDataRoom},
        {"retrieveDataRoom", "RetrieveDataRoom", RetrieveDataRoom},
        {"publishAdvertiserDataset", "PublishAdvertiserDataset", PublishDataset, "audiences"},
        {"publishPublisherUsersDataset", "PublishPublisherUsersDataset", PublishDataset, "matching"},
        {"unpublishPublisherUsersDataset", "UnpublishPublisherUsersDataset", RemovePublishedDataset, "matching"},
        {"unpublishAdvertiserDataset", "UnpublishAdvertiserDataset", RemovePublishedDataset, "audiences"},
        {"unpublishDemographicsDataset", "UnpublishDemographicsDataset", RemovePublishedDataset, "demographics"},
        {"unpublishEmbeddingsDataset", "UnpublishEmbeddingsDataset", RemovePublishedDataset, "embeddings"},
        {"unpublishSegmentsDataset", "UnpublishSegmentsDataset", RemovePublishedDataset, "segments"},
        {"retrievePublishedDatasets", "RetrievePublishedDatasets", RetrievePublishedDatasets},
        {"calculateOverlapBasic", "CalculateOverlapBasic", ExecuteCompute, "overlap_basic"},
        {"calculateOverlapInsights", "CalculateOverlapInsights", ExecuteCompute, "consentless_overlap_insights"},
        {"publishDemographicsDataset", "PublishDemographicsDataset", PublishDataset, "demographics"},
        {"publishSegmentsDataset", "PublishSegmentsDataset", PublishDataset, "segments"},
        {"publishEmbeddingsDataset", "PublishEmbeddingsDataset", PublishDataset, "embeddings"},
        {"publishActivatedAudiencesConfig", "PublishActivatedAudiencesConfig", PublishDataset, "activated_audiences.json"},
        {"unpublishActivatedAudiencesConfig", "UnpublishActivatedAudiencesConfig", RemovePublishedDataset,
         "activated_audiences.json"},
        {"calculateModelledAudienceInsights", "CalculateModelledAudienceInsights", ExecuteCompute,
         "modelled_audience_insights"},
        {"calculateModelledAudienceInsightsView", "CalculateModelledAudienceInsightsView", ExecuteCompute,
         "modelled_audience_insights_view"},
        {"computeAudienceSizes", "ComputeAudienceSizes", ExecuteCompute, "compute_audience_sizes"},
        {"getLookalikeAudience", "GetLookalikeAudience", ExecuteCompute, "get_lookalike_audience",
         "requested_audience.json"},
        {"viewPublishedActivatedAudiences", "ViewPublishedActivatedAudiences", ExecuteCompute,
         "view_published_activated_audiences"},
        {"viewActivatedAudiences", "ViewActivatedAudiences", ExecuteCompute, "view_activated_audiences"},
        {"ingestAudiencesReport", "IngestAudiencesReport", ExecuteCompute, "ingest_audiences_report"},
        {"retrieveModelQualityReport", "RetrieveModelQualityReport", ExecuteCompute, "retrieve_model_quality_report"},
    }};
    static constexpr std::int32_t room_type = 3;
    // Texts of the engine's errors for this family: a response of another kind, a room without its
    // high-level representation, and a recompiled representation that differs from the one stored.
    static constexpr std::string_view unexpected_response = "Unexpected GcgResponse, cannot decompile as MediaResponse";
    static constexpr std::string_view missing_representation =
        "High-level representation not set in DCR, cannot interpret as Media DCR";
    static constexpr std::string_view not_reproduced =
        "The recompiled Media DCR representation did not reproduce, verification failed";
    // Pairs each of the five dataset leaves with the JSON key holding its hash in hex;
    // activated_audiences.json, though published through PublishDataset, has no row here.
    static constexpr std::array<media::DatasetHash, 5> dataset_hashes{{
        {"audiences", "advertiserDatasetHashHex"},
        {"matching", "publisherDatasetHashHex"},
        {"demographics", "demographicsDatasetHashHex"},
        {"segments", "segmentsDatasetHashHex"},
        {"embeddings", "embeddingsDatasetHashHex"},
    }};

    // The namespace qualification is needed: unqualified, compile, write and write_payload would
    // name these static members themselves and recurse.
    static error::Result<proto::data_room::DataRoom> compile(const Room& room) { return lookalike_media::compile(room); }
    static std::string write(const Room& room) { return lookalike_media::write(room); }
    static std::string write_payload(const Payload& payload) { return lookalike_media::write_payload(payload); }
};

// A lookalike-media request, read by the engine with the tables above.
using LookalikeMediaRequest = media::Request<LookalikeMediaRequestKinds>;

}  // namespace vob::lookalike_media

// The request's JSON is compiled once, in request_json.cpp.
VOB_JSON_EXTERN(vob::lookalike_media::LookalikeMediaRequest);

// The kinds' records are compiled in request_json/slice<N>.cpp, a slice of the kinds to a
// file (a few kinds to a file keep each compile small). Every kind of the table has its index in
// one slice: a kind added to the table without it fails to build here.
#define VOB_LOOKALIKE_MEDIA_REQUEST_KINDS_SLICE1(X, F)                                                          \
    X(F, 0) X(F, 1) X(F, 2) X(F, 3) X(F, 4) X(F, 5) X(F, 6) X(F, 7) X(F, 8) X(F, 9) X(F, 10) X(F, 11) X(F, 12)
// Indexes 13 to 24, expanded by request_json/slice2.cpp; together with SLICE1, each of the 25 rows
// of kinds appears exactly once.
#define VOB_LOOKALIKE_MEDIA_REQUEST_KINDS_SLICE2(X, F)                                                           \
    X(F, 13) X(F, 14) X(F, 15) X(F, 16) X(F, 17) X(F, 18) X(F, 19) X(F, 20) X(F, 21) X(F, 22) X(F, 23) X(F, 24)
// Both slices, 0 to 24, in table order; this is the list the extern declarations below cover.
#define VOB_LOOKALIKE_MEDIA_REQUEST_KINDS(X, F) \
    VOB_LOOKALIKE_MEDIA_REQUEST_KINDS_SLICE1(X, F) VOB_LOOKALIKE_MEDIA_REQUEST_KINDS_SLICE2(X, F)
// Declares every kind's record instantiation extern, so files including this header use the ones
// compiled in the slice files rather than compiling their own.
VOB_MEDIA_REQUEST_RECORDS_EXTERN(vob::lookalike_media::LookalikeMediaRequestKinds,
                                 VOB_LOOKALIKE_MEDIA_REQUEST_KINDS);
