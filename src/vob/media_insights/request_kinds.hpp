// Media-insights requests and responses: the family's tables for the media request/response
// engine (vob/media/engine.hpp) and the requested-audience parameter of its user-list kinds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vob/media/request_records.hpp"
#include "vob/media_insights/data_room.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::media_insights {

using media::Reach;

// The audience whose users a user-list request asks for; the room's scripts read it as the
// parameter "requested_audience.json".
struct RequestedAudiencePayload {
    std::string audience_type;
    std::string activation_type;
    // When the key "reach" is missing, the payload reads with no reach. write_payload writes
    // "reach":null both for no reach and for a reach that is not finite.
    std::optional<Reach> reach;
    // Compares all three members, so two payloads that differ only in reach are unequal.
    friend bool operator==(const RequestedAudiencePayload&, const RequestedAudiencePayload&) = default;
};

constexpr auto describe(json::For<RequestedAudiencePayload>) {
    using T = RequestedAudiencePayload;
    // These keys are the same snake_case names that write_payload emits by hand, so renaming one
    // means changing both places.
    return json::record<T>("RequestedAudiencePayload", json::required("audience_type", &T::audience_type),
                           json::required("activation_type", &T::activation_type), json::defaulted("reach", &T::reach));
}

// {"audience_type":...,"activation_type":...,"reach":...}; reach null when none or not finite.
std::string write_payload(const RequestedAudiencePayload& payload);

// The family's tables, given as the parameter of media::Requests and media::Request. They supply
// the kind list, the messages and the hash fields, and the three functions below that compile and
// write a MediaInsightsDcr room.
struct MediaInsightsRequestKinds {
    using Room = MediaInsightsDcr;
    using Payload = RequestedAudiencePayload;
    using enum media::Driver;

    static constexpr std::string_view request_name = "MediaInsightsRequest";
    // Each entry gives the request's JSON tag, its record name, its driver and, where a room node
    // is involved, that node; the two user-list kinds also name their parameter
    // "requested_audience.json". A publish and unpublish pair names the same node. A kind's
    // position is its index in the slice macros below, from publishDataRoom at 0 to
    // retrieveModelQualityReport at 23, so inserting an entry moves every later index.
    static constexpr std::array<media::RequestKind, 24> kinds{{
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
        {"computeInsights", "ComputeInsights", ExecuteCompute, "compute_insights"},
        {"publishDemographicsDataset", "PublishDemographicsDataset", PublishDataset, "demographics"},
        {"publishSegmentsDataset", "PublishSegmentsDataset", PublishDataset, "segments"},
        {"publishEmbeddingsDataset", "PublishEmbeddingsDataset", PublishDataset, "embeddings"},
        {"publishActivatedAudiencesConfig", "PublishActivatedAudiencesConfig", PublishDataset, "activated_audiences.json"},
        {"unpublishActivatedAudiencesConfig", "UnpublishActivatedAudiencesConfig", RemovePublishedDataset,
         "activated_audiences.json"},
        {"computeAvailableAudiences", "ComputeAvailableAudiences", ExecuteCompute, "compute_available_audiences"},
        {"computeOverlapStatistics", "ComputeOverlapStatistics", ExecuteCompute, "compute_overlap_statistics"},
        {"getAudienceUserList", "GetAudienceUserList", ExecuteCompute, "get_audience_user_list", "requested_audience.json"},
        {"getAudienceUserListForAdvertiser", "GetAudienceUserListForAdvertiser", ExecuteCompute,
         "get_audience_user_list_for_advertiser", "requested_audience.json"},
        {"getAudiencesForPublisher", "GetAudiencesForPublisher", ExecuteCompute, "get_audiences_for_publisher"},
        {"getAudiencesForAdvertiser", "GetAudiencesForAdvertiser", ExecuteCompute, "get_audiences_for_advertiser"},
        {"ingestAudiencesReport", "IngestAudiencesReport", ExecuteCompute, "ingest_audiences_report"},
        {"retrieveModelQualityReport", "RetrieveModelQualityReport", ExecuteCompute, "retrieve_model_quality_report"},
    }};
    static constexpr std::int32_t room_type = 4;
    static constexpr std::string_view unexpected_response = "Unexpected GcgResponse, cannot decompile as MediaResponse";
    static constexpr std::string_view missing_representation =
        "High-level representation not set in DCR, cannot interpret as Media DCR";
    static constexpr std::string_view not_reproduced =
        "The recompiled Media DCR representation did not reproduce, verification failed";
    // Pairs each published dataset node with the field that carries its hash. These are five of
    // the nodes the publish kinds name; "activated_audiences.json" is also published but has no
    // entry.
    static constexpr std::array<media::DatasetHash, 5> dataset_hashes{{
        {"audiences", "advertiserDatasetHashHex"},
        {"matching", "publisherDatasetHashHex"},
        {"demographics", "demographicsDatasetHashHex"},
        {"segments", "segmentsDatasetHashHex"},
        {"embeddings", "embeddingsDatasetHashHex"},
    }};

    static error::Result<proto::data_room::DataRoom> compile(const Room& room) { return media_insights::compile(room); }
    static std::string write(const Room& room) { return media_insights::write(room); }
    // The media_insights:: qualifier matters here. Unqualified, the call would find this static
    // member itself and recurse instead of reaching the free function in request.cpp.
    static std::string write_payload(const Payload& payload) { return media_insights::write_payload(payload); }
};

// A media-insights request, read by the engine with the tables above.
using MediaInsightsRequest = media::Request<MediaInsightsRequestKinds>;

}  // namespace vob::media_insights

// The request's JSON is compiled once, in request_json.cpp.
VOB_JSON_EXTERN(vob::media_insights::MediaInsightsRequest);

// The kinds' records are compiled in request_json/slice<N>.cpp, a slice of the kinds to a
// file (a few kinds to a file keep each compile small). Every kind of the table has its index in
// one slice: a kind added to the table without it fails to build here.
#define VOB_MEDIA_INSIGHTS_REQUEST_KINDS_SLICE1(X, F)                                                  \
    X(F, 0) X(F, 1) X(F, 2) X(F, 3) X(F, 4) X(F, 5) X(F, 6) X(F, 7) X(F, 8) X(F, 9) X(F, 10) X(F, 11)
// Slice 2 takes indices 12 to 23 and slice 1 takes 0 to 11, so together they cover each of the 24
// kinds exactly once.
#define VOB_MEDIA_INSIGHTS_REQUEST_KINDS_SLICE2(X, F)                                                            \
    X(F, 12) X(F, 13) X(F, 14) X(F, 15) X(F, 16) X(F, 17) X(F, 18) X(F, 19) X(F, 20) X(F, 21) X(F, 22) X(F, 23)
#define VOB_MEDIA_INSIGHTS_REQUEST_KINDS(X, F) \
    VOB_MEDIA_INSIGHTS_REQUEST_KINDS_SLICE1(X, F) VOB_MEDIA_INSIGHTS_REQUEST_KINDS_SLICE2(X, F)
// Declares every kind's records extern, so sources that include this header do not instantiate
// them; the instantiations come from the request_json sources.
VOB_MEDIA_REQUEST_RECORDS_EXTERN(vob::media_insights::MediaInsightsRequestKinds, VOB_MEDIA_INSIGHTS_REQUEST_KINDS);
