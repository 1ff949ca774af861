// A compute version of the shared RA-vazev compiler: its records, the shared creation, the
// compile with the version's policy and the upgrade from the previous version's definition. A
// version is this struct over its number and its policy row (vN/version.hpp):
//
//     inline constexpr compiler::CompilerPolicy policy{...};
//     using Version = compiler::CompilerVersion<8, policy>;
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vob/ab_media/compiler/compiler.hpp"
#include "vob/ab_media/compiler/creation.hpp"
#include "vob/ab_media/records.hpp"
#include "vob/base/error.hpp"
#include "vob/models/consumer_requirements.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::ab_media::compiler {

// The members of a compute definition that compile reads, borrowed from the definition.
template <unsigned V>
RoomDefinition definition_of(const records::AbMediaComputeRecord<V>& c) {
    return {.id = c.id,
            .name = c.name,
            .main_publisher_email = c.main_publisher_email,
            .main_advertiser_email = c.main_advertiser_email,
            .publisher_emails = c.publisher_emails,
            .advertiser_emails = c.advertiser_emails,
            .observer_emails = c.observer_emails,
            .agency_emails = c.agency_emails,
            .data_partner_emails = c.data_partner_emails ? &*c.data_partner_emails : nullptr,
            .matching_id_format = c.matching_id_format,
            .hash_matching_id = c.hash_matching_id_with.has_value(),
            .model_evaluation = c.model_evaluation,
            .authentication_root_certificate_pem = c.authentication_root_certificate_pem,
            .driver_enclave_specification = &c.driver_enclave_specification,
            .python_enclave_specification = &c.python_enclave_specification,
            .rate_limit_publish_data_window_seconds = c.rate_limit_publish_data_window_seconds,
            .rate_limit_publish_data_num_per_window = c.rate_limit_publish_data_num_per_window};
}

template <unsigned N, const CompilerPolicy& policy>
struct CompilerVersion {
    static constexpr unsigned number = N;
    using Compute = records::AbMediaComputeRecord<N>;
    using Create = records::CreateAbMediaRecord<N>;

    static error::Result<records::Created<N>> create(Create request) {
        auto created = compiler::create(request);
        if (!created) return std::unexpected(std::move(created.error()));
        return records::Created<N>{std::move(created->features), std::move(created->consumes),
                                   records::compute_of(request)};
    }
    // The consumer requirements are not consulted.
    static error::Result<media::graph::CompiledRoom> compile(const Compute& compute, const std::vector<std::string>& features,
                                                             const models::feature::ConsumerRequirements&) {
        return compiler::compile(N, policy, definition_of(compute), features);
    }
    static Compute upgrade(records::AbMediaComputeRecord<N - 1> previous)
        requires(N > 0)
    {
        return media::records::next_version(std::move(previous));
    }
};

}  // namespace vob::ab_media::compiler
