// Media-insights requests and responses: the family's tables for the media request/response
// engine (vob/media/engine.hpp) and the requested-audience parameter of its user-list kinds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vob/media/engine.hpp"
#include "vob/media_insights/data_room.hpp"

namespace vob::media_insights::request {

// The audience whose users a user-list request asks for; the room's scripts read it as the
// parameter "requested_audience.json".
// A share of the audience, as a 32-bit float: any JSON number reads, rounded to the nearest
// float (an infinity beyond the float range, written back as null).
struct Reach {
    float value = 0;
    friend bool operator==(const Reach&, const Reach&) = default;
};

json::Converted<Reach> read_reach(const json::Value& value);
void write_reach(json::Writer& w, const Reach& reach);

constexpr auto describe(json::For<Reach>) { return json::custom<Reach>(&read_reach, &write_reach); }

struct RequestedAudiencePayload {
    std::string audience_type;
    std::string activation_type;
    std::optional<Reach> reach;
    friend bool operator==(const RequestedAudiencePayload&, const RequestedAudiencePayload&) = default;
};

constexpr auto describe(json::For<RequestedAudiencePayload>) {
    using T = RequestedAudiencePayload;
    return json::record<T>("RequestedAudiencePayload", json::required("audience_type", &T::audience_type),
                           json::required("activation_type", &T::activation_type), json::defaulted("reach", &T::reach));
}

// {"audience_type":...,"activation_type":...,"reach":...}; reach null when none or not finite.
std::string write_payload(const RequestedAudiencePayload& payload);

struct MediaInsightsFamily {
    using Room = data_room::MediaInsightsDcr;
    using Payload = RequestedAudiencePayload;
    using enum media::Driver;

    static constexpr std::string_view request_name = "MediaInsightsRequest";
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
    static constexpr std::array<media::DatasetHash, 5> dataset_hashes{{
        {"audiences", "advertiserDatasetHashHex"},
        {"matching", "publisherDatasetHashHex"},
        {"demographics", "demographicsDatasetHashHex"},
        {"segments", "segmentsDatasetHashHex"},
        {"embeddings", "embeddingsDatasetHashHex"},
    }};

    static error::Result<proto::data_room::DataRoom> compile(const Room& room) { return data_room::compile(room); }
    static std::string write(const Room& room) { return data_room::write(room); }
    static std::string write_payload(const Payload& payload) { return request::write_payload(payload); }
};

}  // namespace vob::media_insights::request
