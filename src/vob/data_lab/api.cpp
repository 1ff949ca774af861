/*
 * Turns texts into data labs, enclave specifications and room requirements, hands them to the
 * data-lab operations, and passes each step's failure through unchanged once reading failures have
 * become CompileErrors. Each entry point stops at the first input that fails to read, in argument
 * order.
 */
#include "vob/data_lab/api.hpp"

#include <utility>

#include "vob/ab_media/api.hpp"
#include "vob/data_lab/compatibility.hpp"
#include "vob/lookalike_media/api.hpp"
#include "vob/media/room_entry_points.hpp"
#include "vob/media_insights/api.hpp"

namespace vob::data_lab {
namespace {

// A JSON reading failure becomes a CompileError, as read() does for the data lab itself.
error::Result<EnclaveSpecification> read_enclave_specification(std::string_view text) {
    auto specification = json::from_text<EnclaveSpecification>(text);
    if (!specification) return std::unexpected(error::CompileError::from(specification.error()));
    return std::move(*specification);
}

// Reads the data lab, then the room with `read_room`, and answers `compatible(provides, room)`.
template <class ReadRoom, class Compatible>
error::Result<bool> check(std::string_view data_lab_text, std::string_view room_text, ReadRoom read_room,
                          Compatible compatible) {
    // The data lab is read first, so when both texts are malformed its error is the one returned.
    auto data_lab = read(data_lab_text);
    if (!data_lab) return std::unexpected(std::move(data_lab.error()));
    auto room = read_room(room_text);
    if (!room) return std::unexpected(std::move(room.error()));
    // Only the data lab's provided requirements take part; its features and compute are not looked
    // at.
    return compatible(data_lab->inner().provides, *room);
}

}  // namespace

error::Result<std::string> update_enclave_specifications_serialized(std::string_view data_lab_text,
                                                                    std::string_view driver_spec,
                                                                    std::string_view python_spec,
                                                                    std::string_view root_certificate_pem) {
    // Every input must read before the update runs; the certificate text is stored as given.
    auto data_lab = read(data_lab_text);
    if (!data_lab) return std::unexpected(std::move(data_lab.error()));
    auto driver = read_enclave_specification(driver_spec);
    if (!driver) return std::unexpected(std::move(driver.error()));
    auto python = read_enclave_specification(python_spec);
    if (!python) return std::unexpected(std::move(python.error()));
    auto updated = update_enclave_specifications(std::move(*data_lab), std::move(*driver), std::move(*python),
                                                 std::string(root_certificate_pem));
    // Fails when the stored compute version is Unknown; otherwise the whole data lab is written
    // back as text.
    if (!updated) return std::unexpected(std::move(updated.error()));
    return write(*updated);
}

error::Result<bool> is_data_lab_compatible_with_lookalike_media_dcr_serialized(std::string_view data_lab,
                                                                               std::string_view lm_dcr) {
    // A lookalike-media room is read down to a plain Requirements and checked in both directions.
    return check(data_lab, lm_dcr, lookalike_media::read_requirements, is_compatible_with_lookalike_requirements);
}

error::Result<bool> is_data_lab_compatible_with_media_insights_dcr_serialized(std::string_view data_lab,
                                                                              std::string_view mi_dcr) {
    // Media-insights and A/B-media rooms are read as consumer requirements and share one check.
    return check(data_lab, mi_dcr, media_insights::Rooms::read_consumer_requirements,
                 is_compatible_with_consumer_requirements);
}

error::Result<bool> is_data_lab_compatible_with_ab_media_dcr_serialized(std::string_view data_lab,
                                                                        std::string_view ab_media_dcr) {
    return check(data_lab, ab_media_dcr, ab_media::Rooms::read_consumer_requirements,
                 is_compatible_with_consumer_requirements);
}

}  // namespace vob::data_lab

// The entry points over data labs (vob/media/entry_points.hpp), compiled here.
template struct vob::media::Rooms<&vob::data_lab::read, &vob::data_lab::create, &vob::data_lab::compile,
                                  &vob::data_lab::write>;
