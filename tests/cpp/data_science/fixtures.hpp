// Lists of stand-in versions and the envelopes over them, with helpers that write their JSON.
#pragma once

#include <string>
#include <string_view>

#include "fake_versions.hpp"
#include <gtest/gtest.h>
#include "vob/data_science/commit.hpp"
#include "vob/data_science/data_room.hpp"
#include "vob/data_science/shared/history_pin.hpp"
#include "vob/json/json.hpp"

namespace fixtures {

namespace ds = vob::data_science;
namespace pb = vob::proto::data_room;
namespace json = vob::json;

// Versions 9, 15 and 16: 9 cannot reach 16 (10 is missing), 16 upgrades rooms of 15.
using Versions = ds::VersionList<fake::FakeVersion<9>, fake::FakeVersion<15>, fake::FakeVersion<16>>;
using Room = ds::data_room::BasicDataScienceDataRoom<Versions>;
using Commit = ds::commit::BasicDataScienceCommit<Versions>;
using Context = ds::shared::BasicCommitCompileContext<Versions>;

// The identifier of the rooms below, as raw bytes and as the hexadecimal text commits carry.
inline const std::string room_id{"\x01\x02", 2};
inline constexpr std::string_view room_id_hex = "0102";

inline std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The pin of the room's initial configuration, in hexadecimal.
inline std::string initial_pin_hex() { return hex(ds::shared::generate_history_pin(room_id, {})); }

inline std::string commit_record(std::string_view id, std::string_view pin_hex, std::string_view node) {
    return R"({"id":")" + std::string(id) + R"(","name":"commit )" + std::string(id) + R"(","enclaveDataRoomId":")" +
           std::string(room_id_hex) + R"(","historyPin":")" + std::string(pin_hex) + R"(","node":")" +
           std::string(node) + R"("})";
}

// {"<tag>":<room>} with the given nodes (a JSON array) and commit records (a JSON array).
inline std::string room_json(std::string_view tag, std::string_view nodes = R"(["a"])",
                             std::string_view commits = "[]") {
    return R"({")" + std::string(tag) + R"(":{"id":")" + std::string(room_id_hex) + R"(","name":"room","nodes":)" +
           std::string(nodes) + R"(,"commits":)" + std::string(commits) + "}}";
}

inline std::string commit_json(std::string_view tag, std::string_view id, std::string_view pin_hex,
                               std::string_view node) {
    return R"({")" + std::string(tag) + R"(":)" + commit_record(id, pin_hex, node) + "}";
}

template <class T>
T read(std::string_view text) {
    auto read = json::from_text<T>(text);
    if (!read) ADD_FAILURE() << read.error().display() << " reading " << text;
    return read ? std::move(*read) : T{};
}

}  // namespace fixtures
