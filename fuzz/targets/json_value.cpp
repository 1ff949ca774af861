// JSON text into json::Value and back: any text either fails with a placed error or parses into a
// value that writes a text parsing to the same value, and writing that again changes nothing.
// fuzz-links: vob_json
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/json_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace json = vob::json;
    const auto text = vob::fuzz::as_text(data, size);
    const auto value = json::parse(text);
    if (!value) {
        VOB_FUZZ_CHECK(value.error().has_position(), value.error().display());
        vob::fuzz::check_json_error(value.error(), text);
        return 0;
    }
    const std::string written = json::to_text(*value);
    const auto again = json::parse(written);
    VOB_FUZZ_CHECK(again.has_value(), written);
    VOB_FUZZ_CHECK(*again == *value, written);
    VOB_FUZZ_CHECK(json::to_text(*again) == written, written);
    const auto copied = json::from_value<json::Value>(*value);
    VOB_FUZZ_CHECK(copied && *copied == *value, written);
    return 0;
}
