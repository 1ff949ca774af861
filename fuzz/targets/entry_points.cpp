// The core functions behind the Python module that take outside text or bytes, each with its
// arguments as the caller passes them. The input is "<function>\n<arguments>", the arguments
// separated by the byte 0x1E; a list argument (flags, commits, audiences) takes every part left.
// Functions of families that are not built yet only have to fail cleanly.
// fuzz-links: vob_data_science vob_data_lab vob_media_insights vob_lookalike_media vob_ab_media
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/check.hpp"
#include "vob/ab_media/api.hpp"
#include "vob/data_lab/api.hpp"
#include "vob/data_lab/nodes.hpp"
#include "vob/data_science/api.hpp"
#include "vob/data_science/shared/reserved_node_ids.hpp"
#include "vob/lookalike_media/api.hpp"
#include "vob/media_insights/api.hpp"
#include "vob/media_insights/data_room.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/proto/messages/gcg.hpp"

namespace {

namespace ds = vob::data_science;
namespace mi = vob::media_insights;
namespace lm = vob::lookalike_media;
namespace ab = vob::ab_media;
namespace dl = vob::data_lab;

using Args = std::vector<std::string_view>;

// The media-insights upgrade as the module runs it: read, convert, write.
vob::error::Result<std::string> upgrade_media_insights(std::string_view input) {
    auto room = mi::Rooms::read_for_upgrade(input);
    if (!room) return std::unexpected(room.error());
    auto latest = mi::convert_any_to_latest(std::move(*room));
    if (!latest) return std::unexpected(latest.error());
    return mi::write(*latest);
}

// The RA-vazev upgrade as the module runs it: read, convert, write.
vob::error::Result<std::string> upgrade_ab_media(std::string_view input) {
    auto room = ab::Rooms::read_for_upgrade(input);
    if (!room) return std::unexpected(room.error());
    auto latest = ab::convert_any_to_latest(std::move(*room));
    if (!latest) return std::unexpected(latest.error());
    return ab::write(*latest);
}

// Every part after the first `skip`, as owned texts (the list arguments).
std::vector<std::string> rest_of(std::string_view input, std::size_t skip) {
    std::vector<std::string> out;
    std::size_t start = 0;
    std::size_t index = 0;
    for (;;) {
        const auto separator = input.find('\x1e', start);
        const auto part = input.substr(start, separator == std::string_view::npos ? separator : separator - start);
        if (index++ >= skip) out.emplace_back(part);
        if (separator == std::string_view::npos) break;
        start = separator + 1;
    }
    return out;
}

// A result is a value or an error with a message.
template <class R>
void settle(const R& result) {
    if (!result) VOB_FUZZ_CHECK(!result.error().display().empty(), "");
}

template <auto F>
void one(std::string_view input) {
    settle(F(vob::fuzz::parts(input, 1)[0]));
}

template <auto F>
void two(std::string_view input) {
    const Args a = vob::fuzz::parts(input, 2);
    settle(F(a[0], a[1]));
}

// The audience texts are read first, as the module does; the operation runs on what reads.
template <auto F>
void audience(std::string_view input) {
    const Args a = vob::fuzz::parts(input, 2);
    const auto texts = rest_of(input, 1);
    const auto audiences = ab::audience::read_audiences(texts);
    settle(audiences);
    if (audiences) settle(F(a[0], std::span<const ab::audience::Audience>(*audiences)));
}

void data_lab_node_id(std::string_view input) {
    const auto node = static_cast<dl::DataLabNode>(1 + (input.empty() ? 0 : static_cast<unsigned char>(input[0]) % 5));
    const auto flags = rest_of(input, 1);
    VOB_FUZZ_CHECK(!dl::get_data_lab_node_id(node, flags).empty(), input);
}

void lookalike_node_name(std::string_view input) {
    VOB_FUZZ_CHECK(!dl::get_lookalike_media_node_names_from_data_lab_data_type(input).empty(), input);
}

void update_enclave_specifications(std::string_view input) {
    const Args a = vob::fuzz::parts(input, 4);
    settle(dl::update_enclave_specifications_serialized(a[0], a[1], a[2], a[3]));
}

// A data-science room or commit: read, written back, read again to the same text.
template <auto Read, auto Write>
auto read_and_write(std::string_view input) {
    auto read = Read(input);
    settle(read);
    if (read) {
        const std::string written = Write(*read);
        const auto again = Read(written);
        VOB_FUZZ_CHECK(again && Write(*again) == written, written);
    }
    return read;
}

// `stored`, a length-delimited message, with an unknown field 99 holding one byte added to its body.
std::string with_unknown_field(std::string_view stored) {
    std::uint64_t length = 0;
    std::size_t at = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(stored[at++]);
        length |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if (byte < 0x80) break;
    }
    const std::string body = std::string(stored.substr(at, length)) + "\x9a\x06\x01x";
    std::string out(vob::proto::varint_size(body.size()), '\0');
    vob::proto::write_varint(out.data(), body.size());
    return out + body;
}

// `body` in a length-delimited frame.
std::string framed(std::string_view body) {
    std::string out(vob::proto::varint_size(body.size()), '\0');
    vob::proto::write_varint(out.data(), body.size());
    return out.append(body);
}

// A response decompiles a retrieved room only when the room's bytes are exactly the encoding of the
// room recompiled from its high-level representation and nothing follows the response: the room's
// encoding stands in the response, the answer rebuilt around that encoding decompiles too, and no
// longer does with an unknown field 99 in the room or with a byte after the response.
template <auto Decompile>
void decompile(std::string_view input) {
    const Args a = vob::fuzz::parts(input, 2);
    const auto answer = Decompile(a[0], a[1]);
    const auto response = vob::proto::gcg::decode_gcg_response(a[1]);
    if (!answer) {
        // The driver's failure text is passed on as it stands: an empty one gives an empty message.
        const bool empty_failure =
            response && response->gcg_response.index() == vob::proto::gcg::GcgResponse::failure &&
            std::get<vob::proto::gcg::GcgResponse::failure>(response->gcg_response).empty();
        if (!empty_failure) settle(answer);
        return;
    }
    if (!answer->starts_with("{\"retrieveDataRoom\":")) return;
    VOB_FUZZ_CHECK(response.has_value(), input);
    const auto& retrieved = std::get<vob::proto::gcg::GcgResponse::retrieve_data_room>(response->gcg_response);
    VOB_FUZZ_CHECK(retrieved.data_room && retrieved.high_level_representation, input);
    std::uint64_t length = 0;
    std::size_t at = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(a[1][at++]);
        length |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if (byte < 0x80) break;
    }
    VOB_FUZZ_CHECK(at + length == a[1].size(), input);
    const std::string room = vob::proto::data_room::encode_data_room(*retrieved.data_room);
    VOB_FUZZ_CHECK(a[1].find(room) != std::string_view::npos, input);
    // GcgResponse { retrieve_data_room (3): { data_room (1), high_level_representation (3) } }
    const auto rebuilt = [&](const std::string& stored_room) {
        return framed("\x1a" + framed("\x0a" + stored_room + "\x1a" + framed(*retrieved.high_level_representation)));
    };
    VOB_FUZZ_CHECK(Decompile(a[0], rebuilt(room)).has_value(), input);
    VOB_FUZZ_CHECK(!Decompile(a[0], rebuilt(with_unknown_field(room))).has_value(), input);
    VOB_FUZZ_CHECK(!Decompile(a[0], rebuilt(room) + '\0').has_value(), input);
}

// A compiled room verifies, and no longer does with bytes it does not read: a byte after the
// DataRoom or a commit, or an unknown field 99 in either.
void check_verification(const ds::DataRoomCompileOutput& out) {
    const auto verify = [&](std::string data_room, std::vector<std::string> commits) {
        return ds::verify_data_room(std::move(data_room), std::move(commits), out.high_level).has_value();
    };
    VOB_FUZZ_CHECK(verify(out.data_room, out.commits), out.high_level);
    VOB_FUZZ_CHECK(!verify(out.data_room + '\0', out.commits), out.high_level);
    VOB_FUZZ_CHECK(!verify(with_unknown_field(out.data_room), out.commits), out.high_level);
    if (!out.commits.empty()) {
        auto commits = out.commits;
        commits.back() += '\0';
        VOB_FUZZ_CHECK(!verify(out.data_room, commits), out.high_level);
        commits.back() = with_unknown_field(out.commits.back());
        VOB_FUZZ_CHECK(!verify(out.data_room, commits), out.high_level);
    }
}

// No two different elements share an id: in the compiled DataRoom, among the elements each commit
// adds, and between those and the room's own elements (but for the nodes shared by the validation
// of all datasets, which a commit's table leaf brings again under its own enclave specification).
void check_element_ids(const std::string& data_room, const std::vector<std::string>& commits) {
    namespace dr = vob::proto::data_room;
    const auto room = dr::decode_data_room(data_room);
    VOB_FUZZ_CHECK(room.has_value(), "");
    const auto unique = [](const std::vector<const dr::ConfigurationElement*>& elements) {
        std::map<std::string_view, const dr::ConfigurationElement*> first;
        for (const auto* element : elements) {
            const auto [found, inserted] = first.try_emplace(element->id, element);
            VOB_FUZZ_CHECK(inserted || *found->second == *element, element->id);
        }
        return first;
    };
    std::vector<const dr::ConfigurationElement*> room_elements;
    if (room->initial_configuration) {
        for (const auto& element : room->initial_configuration->elements) room_elements.push_back(&element);
    }
    const auto in_room = unique(room_elements);
    for (const auto& stored : commits) {
        const auto commit = dr::decode_configuration_commit(stored);
        VOB_FUZZ_CHECK(commit.has_value(), "");
        std::vector<const dr::ConfigurationElement*> added;
        for (const auto& modification : commit->modifications) {
            const auto* add = vob::proto::get_if<dr::AddModification>(&modification.modification);
            if (!add || !add->element) continue;
            added.push_back(&*add->element);
            const auto found = in_room.find(add->element->id);
            const bool shared = std::ranges::find(ds::shared::reserved_node_ids, std::string_view(add->element->id)) !=
                                ds::shared::reserved_node_ids.end();
            VOB_FUZZ_CHECK(found == in_room.end() || shared || *found->second == *add->element, add->element->id);
        }
        unique(added);
    }
}

// A room is also upgraded, compiled and verified.
void data_science_room(std::string_view input) {
    auto room = read_and_write<&ds::read_data_room, &ds::write_data_room>(input);
    if (!room) return;
    settle(ds::upgrade_data_room_to_latest(*room));
    auto compiled = ds::compile_data_room(std::move(*room));
    settle(compiled);
    if (!compiled) return;
    check_verification(*compiled);
    check_element_ids(compiled->data_room, compiled->commits);
}

void data_science_commit(std::string_view input) { read_and_write<&ds::read_commit, &ds::write_commit>(input); }

// A commit against the context of a room: the room JSON, the commit JSON, then a stored
// ConfigurationCommit to verify the commit against.
void compile_and_verify_commit(std::string_view input) {
    const Args a = vob::fuzz::parts(input, 3);
    auto room = ds::read_data_room(a[0]);
    if (!room) return;
    auto compiled = ds::compile_data_room(std::move(*room));
    settle(compiled);
    if (!compiled) return;
    auto commit = ds::read_commit(a[1]);
    settle(commit);
    if (commit) {
        auto added = ds::compile_commit(std::move(*commit), compiled->commit_context);
        settle(added);
        if (added) check_element_ids(compiled->data_room, {added->commit});
    }
    settle(ds::verify_configuration_commit(std::string(a[2]), std::string(a[1]), compiled->commit_context));
}

// The stored DataRoom, the stored room JSON, then the stored commits. What verifies is exactly
// the encoding of what it decodes to, without bytes after it.
void verify_data_room(std::string_view input) {
    const Args a = vob::fuzz::parts(input, 2);
    const auto commits = rest_of(input, 2);
    const auto verified = ds::verify_data_room(std::string(a[0]), commits, std::string(a[1]));
    settle(verified);
    if (!verified) return;
    const auto data_room = vob::proto::data_room::decode_data_room(a[0]);
    VOB_FUZZ_CHECK(data_room && data_room->exact(), input);
    for (const auto& stored : commits) {
        const auto commit = vob::proto::data_room::decode_configuration_commit(stored);
        VOB_FUZZ_CHECK(commit && commit->exact(), input);
    }
}

struct Entry {
    std::string_view name;
    void (*run)(std::string_view);
};

constexpr Entry entries[] = {
    {"read_data_room", data_science_room},
    {"read_commit", data_science_commit},
    {"verify_data_room", verify_data_room},
    {"compile_commit", compile_and_verify_commit},
    {"get_data_lab_node_id", data_lab_node_id},
    {"get_lookalike_media_node_names_from_data_lab_data_type", lookalike_node_name},
    {"create_data_lab_serialized", one<&dl::Rooms::create_serialized>},
    {"compile_data_lab_serialized", one<&dl::Rooms::compile_serialized>},
    {"get_data_lab_features_serialized", one<&dl::Rooms::get_features_serialized>},
    {"update_data_lab_enclave_specifications_serialized", update_enclave_specifications},
    {"is_data_lab_compatible_with_lookalike_media_dcr_serialized",
     two<&dl::is_data_lab_compatible_with_lookalike_media_dcr_serialized>},
    {"is_data_lab_compatible_with_media_insights_dcr_serialized",
     two<&dl::is_data_lab_compatible_with_media_insights_dcr_serialized>},
    {"is_data_lab_compatible_with_ab_media_dcr_serialized",
     two<&dl::is_data_lab_compatible_with_ab_media_dcr_serialized>},
    {"create_lookalike_media_data_room_serialized", one<&lm::Rooms::create_serialized>},
    {"compile_lookalike_media_data_room_serialized", one<&lm::Rooms::compile_serialized>},
    {"get_lookalike_media_data_room_features_serialized", one<&lm::Rooms::get_features_serialized>},
    {"get_lookalike_media_data_room_consumed_datasets_serialized",
     one<&lm::get_consumed_datasets_serialized>},
    {"compile_lookalike_media_request_serialized", two<&lm::Requests::compile_serialized>},
    {"decompile_lookalike_media_response_serialized", decompile<&lm::Requests::decompile_serialized>},
    {"create_media_insights_dcr_serialized", one<&mi::Rooms::create_serialized>},
    {"compile_media_insights_dcr_serialized", one<&mi::Rooms::compile_serialized>},
    {"get_media_insights_dcr_features_serialized", one<&mi::Rooms::get_features_serialized>},
    {"get_media_insights_data_room_requirements_serialized", one<&mi::Rooms::get_requirements_serialized>},
    {"upgrade_media_insights_dcr_to_latest", one<&upgrade_media_insights>},
    {"compile_media_insights_request_serialized", two<&mi::Requests::compile_serialized>},
    {"decompile_media_insights_response_serialized", decompile<&mi::Requests::decompile_serialized>},
    {"create_ab_media_dcr_serialized", one<&ab::Rooms::create_serialized>},
    {"compile_ab_media_dcr_serialized", one<&ab::Rooms::compile_serialized>},
    {"get_ab_media_dcr_features_serialized", one<&ab::Rooms::get_features_serialized>},
    {"get_ab_media_data_room_requirements_serialized", one<&ab::Rooms::get_requirements_serialized>},
    {"upgrade_ab_media_dcr_to_latest", one<&upgrade_ab_media>},
    {"compile_ab_media_request_serialized", two<&ab::Requests::compile_serialized>},
    {"decompile_ab_media_response_serialized", decompile<&ab::Requests::decompile_serialized>},
    {"get_ab_media_parameter_payloads", audience<&ab::audience::get_parameter_payloads_serialized>},
    {"does_ab_media_audience_depend_on_lookalike_audience",
     audience<&ab::audience::does_audience_depend_on_lookalike_audience>},
    {"get_ab_media_audience_dependencies", audience<&ab::audience::get_audience_dependency_ids>},
};

constexpr auto names = [] {
    std::array<std::string_view, std::size(entries)> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = entries[i].name;
    return out;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [name, arguments] = vob::fuzz::select(vob::fuzz::as_text(data, size));
    entries[vob::fuzz::pick(name, names)].run(arguments);
    return 0;
}
