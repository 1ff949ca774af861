// Every compute version on the family core's hooks: each creates and compiles through the
// shared creation and compiler with its own policy.
#include <utility>

#include "vob/ab_media/compiler/creation.hpp"
#include "vob/ab_media/compiler/policies.hpp"
#include "vob/ab_media/versions.hpp"

namespace vob::ab_media {
namespace {

// Runs the shared creation on version V's request, then builds version V's room from the features
// and consumed items it returns and the compute record derived from the same request.
template <unsigned V>
error::Result<data_room::AbMediaDcr> create_room(records::CreateAbMediaRecord<V> r) {
    auto created = compiler::create(r);
    // A failed creation's error is moved through unchanged, so callers see exactly what
    // compiler::create reported.
    if (!created) return std::unexpected(std::move(created.error()));
    return data_room::room_of<V>(std::move(created->features), std::move(created->consumes), records::compute_of(r));
}

// Turns version V's compute record into the room definition and compiles it under the given policy
// with the room's feature list.
template <unsigned V>
error::Result<proto::data_room::DataRoom> compile_room(const compiler::CompilerPolicy& policy,
                                                       const records::AbMediaComputeRecord<V>& c,
                                                       const std::vector<std::string>& features) {
    // The definition borrows from c: data_partner_emails points into the record, or is null when
    // the record has none, and both enclave specifications are pointers to c's members, so c must
    // outlive the call. hash_matching_id only records whether a hashing choice is present, not
    // which one. These are the same fields definition_of in version.hpp fills, so a member added
    // to the definition has to be filled in both places.
    return compiler::compile(policy,
                             {.id = c.id,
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
                              .rate_limit_publish_data_num_per_window = c.rate_limit_publish_data_num_per_window},
                             features);
}

}  // namespace

// The consumer requirements are not consulted by these versions.
#define VOB_AB_MEDIA_COMPILED_VERSION(N)                                                                      \
    namespace v##N {                                                                                          \
    error::Result<data_room::AbMediaDcr> create_wrapper(CreateAbMediaV##N request) {                          \
        return create_room(std::move(request));                                                               \
    }                                                                                                         \
    error::Result<proto::data_room::DataRoom> compile(const AbMediaComputeV##N& compute,                      \
                                                      const std::vector<std::string>& features,               \
                                                      const feature::ConsumerRequirements&) {                 \
        return compile_room(compiler::v##N##_policy, compute, features);                                      \
    }                                                                                                         \
    }

// Each expansion opens namespace vN with create_wrapper and compile, the second bound to
// compiler::vN_policy. The expansion therefore needs a policy named vN_policy and the types
// CreateAbMediaVN and AbMediaComputeVN for that number. A further version is one more line here
// once those exist.
VOB_AB_MEDIA_COMPILED_VERSION(0)
VOB_AB_MEDIA_COMPILED_VERSION(1)
VOB_AB_MEDIA_COMPILED_VERSION(2)
VOB_AB_MEDIA_COMPILED_VERSION(3)
VOB_AB_MEDIA_COMPILED_VERSION(4)
VOB_AB_MEDIA_COMPILED_VERSION(5)
VOB_AB_MEDIA_COMPILED_VERSION(6)
VOB_AB_MEDIA_COMPILED_VERSION(7)

#undef VOB_AB_MEDIA_COMPILED_VERSION

}  // namespace vob::ab_media
