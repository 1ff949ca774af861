// Reads built configuration elements back into one line of text each, so that tests compare
// whole node lists as tables:
//
//   static <id> name=<name> on=<spec>/<protocol> raw
//   container <id> name=<name> on=<spec>/<protocol> zip cmd=[...] mounts=[path<-node ...]
//       deps=[...] out=<path> logs=<error>/<success> mem=<n|-> ratio=<r|-> proxy=<open|->
//
// The worker configurations are decoded from their bytes. The proxy configuration (field 8 of
// the StaticImage) is not a field of the StaticImage message, so it is found by scanning the
// StaticImage's fields here.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vob/proto/codec.hpp"
#include "vob/proto/messages/container_worker.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/proto/messages/static_content.hpp"

namespace vob::validation::testing {

namespace dr = proto::data_room;
namespace cc = proto::compute_container;

// Reads a varint at `at`, moving past it.
inline std::uint64_t read_varint(std::string_view bytes, std::size_t& at) {
    // Each byte adds its low 7 bits at the next 7-bit position, and a byte below 0x80 ends the
    // number. For example, 0xac 0x02 gives 0x2c | 2<<7 = 300 and moves `at` by 2. Running out of
    // bytes first records a failure and returns the partial value.
    std::uint64_t value = 0;
    for (int shift = 0; at < bytes.size(); shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        value |= std::uint64_t{byte & 0x7fu} << shift;
        if (byte < 0x80) return value;
    }
    ADD_FAILURE() << "truncated varint";
    return value;
}

// The length-delimited fields numbered `number` of a plain message encoding.
inline std::vector<std::string> delimited_fields(std::string_view message, std::uint32_t number) {
    std::vector<std::string> found;
    std::size_t at = 0;
    while (at < message.size()) {
        // The low 3 bits of the key are the wire type and the rest is the field number, so 0x0a
        // means field 1, length-delimited.
        const std::uint64_t key = read_varint(message, at);
        switch (key & 7) {
            // Varint, 8-byte and 4-byte fields are stepped over without being kept. Group wire
            // types reach the default case, which stops the scan with what was found so far.
            case 0: read_varint(message, at); break;
            case 1: at += 8; break;
            case 5: at += 4; break;
            case 2: {
                const std::uint64_t size = read_varint(message, at);
                // Every matching field is kept in order, so callers can tell one occurrence from
                // several.
                if ((key >> 3) == number) found.emplace_back(message.substr(at, size));
                at += size;
                break;
            }
            default: ADD_FAILURE() << "unexpected wire type"; return found;
        }
    }
    return found;
}

// The plain encoding inside a length-delimited one.
inline std::string_view unprefixed(std::string_view bytes) {
    std::size_t at = 0;
    const std::uint64_t size = read_varint(bytes, at);
    // A prefix that does not cover exactly the rest is a non-fatal failure, but the bytes after
    // the prefix are still returned.
    EXPECT_EQ(at + size, bytes.size()) << "length prefix does not cover the bytes";
    return bytes.substr(at);
}

// This gives null both for elements that are not compute nodes and for compute nodes holding
// another alternative, such as a leaf.
inline const dr::ComputeNodeBranch* branch_of(const dr::ConfigurationElement& element) {
    const auto* node = vob::proto::get_if<dr::ComputeNode>(&element.element);
    return node ? vob::proto::get_if<dr::ComputeNodeBranch>(&node->node) : nullptr;
}

// The file a static-content node serves.
inline std::string content_of(const dr::ConfigurationElement& element) {
    const auto* branch = branch_of(element);
    // Each failure gives its own parenthesised text, so a table mismatch shows which step failed.
    if (!branch) return "(not a branch)";
    const auto decoded = proto::decode_length_prefixed<proto::static_content::StaticContentConfiguration>(branch->config);
    if (!decoded) return "(undecodable)";
    const auto* content = std::get_if<proto::static_content::StaticContent>(&decoded->configuration);
    return content ? content->content : "(no content)";
}

// Items are separated by spaces inside brackets: {"a", "b"} gives "[a b]", and an empty list gives
// "[]".
inline std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : " ") + item;
    return "[" + out + "]";
}

inline std::string describe(const dr::ConfigurationElement& element) {
    const auto* node = vob::proto::get_if<dr::ComputeNode>(&element.element);
    // The checks return early in order: not a compute node, then rate limited, then not a branch.
    // Only a branch gets a full line.
    if (!node) return element.id + ": not a compute node";
    if (node->rate_limiting) return element.id + ": rate limited";
    const auto* branch = branch_of(element);
    if (!branch) return element.id + ": not a branch";
    // A branch without a protocol shows "none" in place of the version.
    const std::string on = " on=" + branch->attestation_specification_id + "/" +
                           (branch->protocol ? std::to_string(branch->protocol->version) : "none");
    const std::string head = element.id + " name=" + node->node_name + on;

    // A Raw node is "static" only when its config decodes to StaticContent. Dependencies are shown
    // only when there are any.
    if (branch->output_format == dr::ComputeNodeOutputFormat::Raw) {
        const auto decoded =
            proto::decode_length_prefixed<proto::static_content::StaticContentConfiguration>(branch->config);
        const bool is_static =
            decoded && std::holds_alternative<proto::static_content::StaticContent>(decoded->configuration);
        return std::string(is_static ? "static " : "raw ") + head + " raw" +
               (branch->dependencies.empty() ? "" : " deps=" + join(branch->dependencies));
    }
    const auto decoded = proto::decode_length_prefixed<cc::ContainerWorkerConfiguration>(branch->config);
    if (!decoded) return "container " + head + ": undecodable config";
    const auto* image = std::get_if<cc::StaticImage>(&decoded->configuration);
    if (!image) return "container " + head + ": no static image";

    std::vector<std::string> mounts;
    // Unlike compiled_room's mounts, this always writes "path<-node", even when the two are equal.
    for (const auto& mount : image->mount_points) mounts.push_back(mount.path + "<-" + mount.dependency);
    // Field 1 of the plain configuration is taken as the StaticImage, and its field 8 is looked
    // for only when there is exactly one.
    const auto static_images = delimited_fields(unprefixed(branch->config), 1);
    const auto proxies = static_images.size() == 1 ? delimited_fields(static_images[0], 8) : std::vector<std::string>{};
    std::string proxy = "-";
    // A single entry of exactly 0x0a 0x00 (an empty field 1) reads as "open", and any other single
    // entry reads as "other". Several entries give "repeated", and none leaves "-".
    if (proxies.size() == 1) proxy = proxies[0] == std::string_view("\x0a\x00", 2) ? "open" : "other";
    if (proxies.size() > 1) proxy = "repeated";

    std::string ratio = "-";
    if (image->extra_chunk_cache_size_to_available_memory_ratio) {
        ratio = std::to_string(*image->extra_chunk_cache_size_to_available_memory_ratio);
    }
    return "container " + head + " zip cmd=" + join(image->command) + " mounts=" + join(mounts) +
           " deps=" + join(branch->dependencies) + " out=" + image->output_path +
           " logs=" + std::to_string(image->enable_logs_on_error) + "/" + std::to_string(image->enable_logs_on_success) +
           " mem=" + (image->minimum_container_memory_size ? std::to_string(*image->minimum_container_memory_size) : "-") +
           " ratio=" + ratio + " proxy=" + proxy;
}

// There is one line per element in list order, so the lines match ids_of position by position.
inline std::vector<std::string> describe_all(const std::vector<dr::ConfigurationElement>& elements) {
    std::vector<std::string> lines;
    for (const auto& element : elements) lines.push_back(describe(element));
    return lines;
}

inline std::vector<std::string> ids_of(const std::vector<dr::ConfigurationElement>& elements) {
    std::vector<std::string> ids;
    for (const auto& element : elements) ids.push_back(element.id);
    return ids;
}

}  // namespace vob::validation::testing
