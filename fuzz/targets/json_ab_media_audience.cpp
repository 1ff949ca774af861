// The RA-vazev audience model: its records read from text and from a parsed value (the readers
// agree, write-after-read is stable), and the three audience operations over a list of audience
// texts, which must end (no stack overflow, no endless walk on cycles) and answer consistently.
// The input is "<TypeName>\n<JSON text>", or "graph\n<target>\x1e<audience>\x1e<audience>...".
// fuzz-links: vob_ab_media
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/check.hpp"
#include "support/json_check.hpp"
#include "vob/ab_media/audience/audience.hpp"
#include "vob/ab_media/audience/graph.hpp"
#include "vob/ab_media/audience/payloads.hpp"

namespace {

namespace au = vob::ab_media::audience;
namespace json = vob::json;

void check_payload(const au::RequestedAudiencePayload& p, std::string_view input) {
    for (std::size_t i = 0; i < p.audiences.size(); ++i) {
        const auto& a = p.audiences[i];
        VOB_FUZZ_CHECK(a == a.without_mutable_fields(), input);
        if (i > 0) VOB_FUZZ_CHECK(p.audiences[i - 1].id() < a.id(), input);  // sorted, each id once
    }
}

void graph(std::string_view rest) {
    const auto target = std::string(vob::fuzz::parts(rest, 2)[0]);
    std::vector<std::string> texts;
    for (std::size_t start = target.size() + 1; start <= rest.size();) {
        const auto separator = rest.find('\x1e', start);
        const auto end = separator == std::string_view::npos ? rest.size() : separator;
        texts.emplace_back(rest.substr(start, end - start));
        start = end + 1;
    }
    const auto audiences = au::read_audiences(texts);
    if (!audiences) return;

    const auto deps = au::get_audience_dependencies(target, *audiences, {});
    const auto again = au::get_audience_dependencies(target, *audiences, {});
    VOB_FUZZ_CHECK(deps == again, rest);  // the same answer on every call
    if (deps) {
        const std::set<std::string> unique(deps->begin(), deps->end());
        VOB_FUZZ_CHECK(unique.size() == deps->size(), rest);
        VOB_FUZZ_CHECK(!unique.contains(target) && !unique.contains(std::string(au::all_publisher_users)), rest);
    } else {
        VOB_FUZZ_CHECK(!deps.error().display().empty(), rest);
    }

    const auto lookalike = au::does_audience_depend_on_lookalike_audience(target, *audiences);
    const auto payloads = au::get_parameter_payloads(target, *audiences);
    // All three share the dependency walk: its failure is theirs, word for word.
    if (!deps) {
        VOB_FUZZ_CHECK(!lookalike && lookalike.error() == deps.error(), rest);
        VOB_FUZZ_CHECK(!payloads && payloads.error() == deps.error(), rest);
        return;
    }
    const bool target_listed = std::any_of(audiences->begin(), audiences->end(),
                                           [&](const au::Audience& a) { return a.id() == target; });
    VOB_FUZZ_CHECK(lookalike.has_value() == target_listed, rest);
    if (!payloads) return;
    VOB_FUZZ_CHECK(lookalike && *lookalike == payloads->lal.has_value(), rest);
    check_payload(payloads->generate, rest);
    if (payloads->lal) check_payload(*payloads->lal, rest);
    const std::string written = au::write_parameter_payloads(*payloads);
    VOB_FUZZ_CHECK(json::parse(written).has_value(), written);
    VOB_FUZZ_CHECK(au::get_parameter_payloads(target, *audiences) == payloads, rest);
}

template <class T>
void one(std::string_view text) {
    vob::fuzz::check_json<T>(text);
}

struct Entry {
    std::string_view name;
    void (*run)(std::string_view);
};

constexpr Entry entries[] = {
    {"graph", graph},
    {"Audience", one<au::Audience>},
    {"RequestedAudiencePayload", one<au::RequestedAudiencePayload>},
    {"AudienceFilters", one<au::AudienceFilters>},
    {"AudienceCombinator", one<au::AudienceCombinator>},
    {"MutableAudienceData", one<au::MutableAudienceData>},
};

constexpr auto names = [] {
    std::array<std::string_view, std::size(entries)> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = entries[i].name;
    return out;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [name, rest] = vob::fuzz::select(vob::fuzz::as_text(data, size));
    entries[vob::fuzz::pick(name, names)].run(rest);
    return 0;
}
