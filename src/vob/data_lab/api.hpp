// Entry points of the data-lab core used by the Python module. Each takes JSON text (the
// enclave-specification update also the root certificate as PEM text) and returns JSON text,
// length-delimited protobuf bytes, a list of texts or the answer of a compatibility check.
// Every data lab of compute versions 0 to 15 is created, read, updated, checked and compiled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vob/base/error.hpp"

namespace vob::data_lab {

error::Result<std::string> create_data_lab_serialized(std::string_view input);
error::Result<std::string> compile_data_lab_serialized(std::string_view input);
error::Result<std::vector<std::string>> get_data_lab_features_serialized(std::string_view input);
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
