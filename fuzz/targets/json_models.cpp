// JSON reading of the shared models (requirement flags, media enclave specification, column
// formats, validation configuration) from text and from a parsed value, with write-after-read
// round trips. The input is "<TypeName>\n<JSON text>".
// fuzz-links: vob_json vob_models
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/json_check.hpp"
#include "vob/models/enclave_specification.hpp"
#include "vob/models/feature.hpp"
#include "vob/models/format_types.hpp"
#include "vob/models/validation_config.hpp"

namespace {

namespace vc = vob::models::validation_config;

using Types = vob::fuzz::JsonTypes<
    vob::models::feature::Requirements, vob::models::feature::RequirementFlag, vob::models::feature::KnownOrUnknownRequirementFlagValue,
    vob::models::feature::RequirementFlagValue, vob::models::enclave::EnclaveSpecificationV0,
    vob::models::format_types::v0::FormatType, vob::models::format_types::v0::HashingAlgorithm, vc::ValidationConfig,
    vc::v0::ValidationConfigV0, vc::v0::ColumnValidationV0, vc::v0::TableValidationV0, vc::v0::NumericRangeRule,
    vc::v0::UniquenessValidationRule, vc::v0::NumRowsValidationRule>;

constexpr std::string_view names[] = {
    "Requirements", "RequirementFlag", "KnownOrUnknownRequirementFlagValue", "RequirementFlagValue",
    "EnclaveSpecificationV0", "FormatType", "HashingAlgorithm", "ValidationConfig", "ValidationConfigV0",
    "ColumnValidationV0", "TableValidationV0", "NumericRangeRule", "UniquenessValidationRule",
    "NumRowsValidationRule",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Types::run(vob::fuzz::as_text(data, size), names);
    return 0;
}
