// JSON reading of the data-lab records (stored data labs with their compute of any version or
// Unknown, creation requests of every version, compute definitions, enclave specifications and
// the statistics configuration) from text and from a parsed value, with write-after-read round
// trips. The input is "<TypeName>\n<JSON text>".
// fuzz-links: vob_data_lab
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/json_check.hpp"
#include "vob/data_lab/data_lab.hpp"
#include "vob/data_lab/statistics/config.hpp"

namespace {

namespace dl = vob::data_lab;

using Types = vob::fuzz::JsonTypes<dl::DataLab, dl::CreateDataLab, dl::AnyDataLabCompute,
                                   dl::EnclaveSpecification, dl::statistics::DataLabConfigV1>;

constexpr std::string_view names[] = {
    "DataLab", "CreateDataLab", "DataLabCompute", "EnclaveSpecification", "DataLabConfigV1",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Types::run(vob::fuzz::as_text(data, size), names);
    return 0;
}
