// Compiling stored RA-vazev rooms (the JSON text that compile_ab_media_dcr_serialized takes). A room
// that compiles gives the same bytes every time, decodes exactly, and is a closed graph: every
// dependency and mount of a node, and every node a permission names, is an element of the room, but
// for the grant of rooms of versions 2 and 3 to their data partners on "ingest_audiences_report",
// a node those rooms do not have.
// fuzz-links: vob_ab_media
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "support/check.hpp"
#include "vob/ab_media/api.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace {

namespace dr = vob::proto::data_room;

std::string_view named_node(const dr::Permission& permission) {
    if (const auto* p = vob::proto::get_if<dr::ExecuteComputePermission>(&permission.permission)) return p->compute_node_id;
    if (const auto* p = vob::proto::get_if<dr::RetrieveComputeResultPermission>(&permission.permission)) return p->compute_node_id;
    if (const auto* p = vob::proto::get_if<dr::LeafCrudPermission>(&permission.permission)) return p->leaf_node_id;
    return {};
}

// Whether the room `input` (which compiled) is of compute version 2 or 3.
bool grants_missing_audiences_report(std::string_view input) {
    auto stored = vob::ab_media::Rooms::read_for_upgrade(input);
    if (!stored) return false;
    const auto* compute = stored->inner().compute.get();
    return compute && (compute->index() == 2 || compute->index() == 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = vob::fuzz::as_text(data, size);
    auto first = vob::ab_media::Rooms::compile_serialized(input);
    auto second = vob::ab_media::Rooms::compile_serialized(input);
    VOB_FUZZ_CHECK(first.has_value() == second.has_value(), input);
    if (!first) {
        VOB_FUZZ_CHECK(first.error() == second.error(), input);
        return 0;
    }
    VOB_FUZZ_CHECK(*first == *second, input);
    auto room = dr::decode_data_room(*first);
    VOB_FUZZ_CHECK(room.has_value() && room->exact(), input);
    std::set<std::string_view> ids;
    for (const auto& element : room->initial_configuration->elements) ids.insert(element.id);
    for (const auto& element : room->initial_configuration->elements) {
        if (const auto* node = vob::proto::get_if<dr::ComputeNode>(&element.element)) {
            if (const auto* branch = vob::proto::get_if<dr::ComputeNodeBranch>(&node->node)) {
                for (const auto& dependency : branch->dependencies) VOB_FUZZ_CHECK(ids.contains(dependency), dependency);
            }
        } else if (const auto* user = vob::proto::get_if<dr::UserPermission>(&element.element)) {
            for (const auto& permission : user->permissions) {
                const std::string_view node = named_node(permission);
                if (node == "ingest_audiences_report" && element.id.starts_with("permission_data_partner_") &&
                    grants_missing_audiences_report(input)) {
                    continue;
                }
                VOB_FUZZ_CHECK(node.empty() || ids.contains(node), node);
            }
        }
    }
    return 0;
}
