// The JSON reader over every shape a description can declare, beyond the ones the models use
// today: each field rule, a checked record, externally, internally and adjacently tagged and
// untagged unions, a recursive union, numbers of every width, maps, tuples, raw values. The types
// are the JSON tests' own small records. The input is "<TypeName>\n<JSON text>".
// fuzz-links: vob_json
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/records.hpp"
#include "support/json_check.hpp"

namespace {

using Types = vob::fuzz::JsonTypes<
    jt::Pair, jt::One, jt::Color, jt::Rules, jt::Kind, jt::Holder, jt::Node, jt::Detail, jt::Loose, jt::Mixed,
    jt::Range, jt::Expr, std::vector<std::optional<std::int8_t>>, std::map<std::string, std::vector<jt::Node>>,
    std::tuple<bool, std::uint16_t, float, std::string>, std::vector<double>, std::vector<jt::Loose>>;

constexpr std::string_view names[] = {
    "Pair", "One", "Color", "Rules", "Kind", "Holder", "Node", "Detail", "Loose", "Mixed", "Range", "Expr",
    "OptionalI8List", "NodeListMap", "Tuple", "F64List", "LooseList",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Types::run(vob::fuzz::as_text(data, size), names);
    return 0;
}
