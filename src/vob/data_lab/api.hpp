// Entry points of the data-lab family used by the Python module: those every media-side family
// gives over its stored rooms (vob/media/entry_points.hpp), here over data labs (data_lab.hpp),
// and the family's own: the update of the enclave specifications and the root certificate (PEM
// text), and the compatibility checks against the rooms of the media families.
#pragma once

#include <string>
#include <string_view>

#include "vob/base/error.hpp"
#include "vob/data_lab/data_lab.hpp"
#include "vob/media/entry_points.hpp"

namespace vob::data_lab {

using Rooms = media::Rooms<&read, &create, &compile, &write>;

error::Result<std::string> update_enclave_specifications_serialized(std::string_view data_lab,
                                                                    std::string_view driver_spec,
                                                                    std::string_view python_spec,
                                                                    std::string_view root_certificate_pem);
error::Result<bool> is_data_lab_compatible_with_lookalike_media_dcr_serialized(std::string_view data_lab,
                                                                               std::string_view lm_dcr);
error::Result<bool> is_data_lab_compatible_with_media_insights_dcr_serialized(std::string_view data_lab,
                                                                              std::string_view mi_dcr);
error::Result<bool> is_data_lab_compatible_with_ab_media_dcr_serialized(std::string_view data_lab,
                                                                        std::string_view ab_media_dcr);

}  // namespace vob::data_lab
