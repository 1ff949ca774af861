// Throughput of the typed JSON reader and writer on a large document of declared records,
// next to simdjson's DOM parse of the same text in the same run.
//
//   vob_json_bench [megabytes] [path]      (default 4; the document is written to `path` if given,
//                                          for benchmarks of other readers on the same text)
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <optional>
#include <variant>
#include <vector>

#include "vob/json/json.hpp"

namespace bench {

namespace json = vob::json;

// The defaulted operator== lets main compare a room read back from text with the one written,
// field by field.
struct Column {
    std::string name;
    std::string type;
    bool nullable = false;
    std::optional<double> low;
    friend bool operator==(const Column&, const Column&) = default;
};
// The key names given here are the JSON keys. "low" is optional, so a Column with no low has
// nullopt, and a text without the key also reads as nullopt.
constexpr auto describe(json::For<Column>) {
    using T = Column;
    return json::record<T>("Column", json::required("name", &T::name), json::required("type", &T::type),
                           json::required("nullable", &T::nullable), json::optional("low", &T::low));
}

struct Table {
    std::vector<Column> columns;
    std::uint64_t rows = 0;
    friend bool operator==(const Table&, const Table&) = default;
};
// "rows" is read with json::defaulted, while "columns" is required.
constexpr auto describe(json::For<Table>) {
    return json::record<Table>("Table", json::required("columns", &Table::columns),
                               json::defaulted("rows", &Table::rows));
}

struct Script {
    std::string specification_id;
    std::string script;
    std::vector<std::string> dependencies;
    bool enable_logs = false;
    friend bool operator==(const Script&, const Script&) = default;
};
// The JSON keys are camelCase ("specificationId", "enableLogs") and differ from the member names,
// so they must stay in step with the record by hand.
constexpr auto describe(json::For<Script>) {
    using T = Script;
    return json::record<T>("Script", json::required("specificationId", &T::specification_id),
                           json::required("script", &T::script),
                           json::required("dependencies", &T::dependencies),
                           json::required("enableLogs", &T::enable_logs));
}

// Kind derives from the variant so that it can have its own describe overload. The inherited
// constructors let a Table or Script be assigned directly, as make_room does.
struct Kind : std::variant<Table, Script> {
    using variant::variant;
};
constexpr auto describe(json::For<Kind>) {
    // The variant is written with the tag "leaf" for a Table and "python" for a Script.
    return json::tagged<Kind>("Kind", json::newtype<Table>("leaf"), json::newtype<Script>("python"));
}

struct Node {
    std::string id;
    std::string name;
    Kind kind;
    friend bool operator==(const Node&, const Node&) = default;
};
constexpr auto describe(json::For<Node>) {
    return json::record<Node>("Node", json::required("id", &Node::id), json::required("name", &Node::name),
                              json::required("kind", &Node::kind));
}

struct Room {
    std::string id;
    std::vector<std::string> participants;
    std::vector<Node> nodes;
    friend bool operator==(const Room&, const Room&) = default;
};
constexpr auto describe(json::For<Room>) {
    return json::record<Room>("Room", json::required("id", &Room::id),
                              json::required("participants", &Room::participants),
                              json::required("nodes", &Room::nodes));
}

// Builds a room whose nodes, each written to text on its own, add up to at least `megabytes`
// million bytes. The check runs before each node, so the last node may go past the target. The
// whole document is somewhat larger, since it also holds the room id, the participants and the
// separators. Even i gives a Table node and odd i a Script node. A `megabytes` of 0 gives a room
// with no nodes.
Room make_room(std::size_t megabytes) {
    Room room{"room-0001", {}, {}};
    for (int i = 0; i < 20; ++i) room.participants.push_back("user" + std::to_string(i) + "@example.com");
    std::size_t size = 0;
    for (std::size_t i = 0; size < megabytes * 1000000; ++i) {
        Node n{"node-" + std::to_string(i), "Node number " + std::to_string(i), {}};
        if (i % 2 == 0) {
            Table t;
            for (int c = 0; c < 6; ++c) {
                // Odd c gives "INTEGER" with low c*1.25 (1.25, 3.75, 6.25), and even c gives
                // "STRING" with no low. nullable holds for c = 0 and 3, so all field kinds appear
                // in each table.
                t.columns.push_back({"column_" + std::to_string(c), c % 2 ? "INTEGER" : "STRING", c % 3 == 0,
                                     c % 2 ? std::optional<double>(c * 1.25) : std::nullopt});
            }
            t.rows = i * 1000;
            n.kind = t;
        } else {
            // The script holds a double quote, a backslash and newlines, which the writer must
            // escape. Its dependencies name the previous node and node-0.
            n.kind = Script{"python-spec", "import pandas as pd\nprint(\"row\\t\" + str(" + std::to_string(i) + "))\n",
                            {"node-" + std::to_string(i - 1), "node-0"}, i % 3 == 0};
        }
        // This text is made only to count bytes toward the size target; the document itself is
        // written once, in main.
        size += json::to_text(n).size();
        room.nodes.push_back(std::move(n));
    }
    return room;
}

// The best time of `rounds` calls of f; what f returns is released after the clock stops, so
// that the figures are those of reading and writing alone.
template <class F>
double best_seconds(int rounds, F&& f) {
    // Any real round is faster than this start value, so the first round always sets best.
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        auto result = f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
        // A failed call aborts, so a fast failure can never pass as a fast read. This needs f's
        // result to convert to bool.
        if (!result) std::abort();
    }
    return best;
}

}  // namespace bench

int main(int argc, char** argv) {
    using namespace bench;
    // atoi turns a non-number into 0, which gives an empty room.
    const std::size_t megabytes = argc > 1 ? static_cast<std::size_t>(std::atoi(argv[1])) : 4;
    const Room room = make_room(megabytes);
    const std::string text = json::to_text(room);
    const double mb = static_cast<double>(text.size()) / 1e6;
    // The file is written before any timing, so the write does not touch the figures.
    if (argc > 2) std::ofstream(argv[2], std::ios::binary) << text;
    const int rounds = 10;

    // Check once that the text reads back to the same records.
    if (auto back = json::from_text<Room>(text); !back || !(*back == room)) {
        std::fprintf(stderr, "round trip failed\n");
        return 1;
    }

    const double typed = best_seconds(rounds, [&] { return json::from_text<Room>(text); });
    // The string is wrapped in an optional because best_seconds tests its result with `!`, which a
    // bare std::string does not support.
    const double write = best_seconds(rounds, [&] { return std::optional(json::to_text(room)); });
    const double value = best_seconds(rounds, [&] { return json::parse(text); });
    // The parser is made once, outside the timed lambda, so that every round after the first
    // reuses its buffers. padded_string holds a copy of the text with the trailing padding that
    // simdjson requires.
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(text);
    const double simd = best_seconds(rounds, [&] {
        simdjson::dom::element doc;
        // get(doc) returns an error code instead of throwing, and a code other than SUCCESS makes
        // best_seconds abort.
        return parser.parse(padded).get(doc) == simdjson::SUCCESS;
    });

    // FNV-1a of the written text, printed so that a change meant to keep the output can be checked.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    std::printf("document: %.2f MB (FNV-1a %016llx), %zu nodes (best of %d rounds)\n", mb,
                static_cast<unsigned long long>(hash), room.nodes.size(), rounds);
    std::printf("typed read (json::from_text<Room>): %8.1f MB/s\n", mb / typed);
    std::printf("write (json::to_text):              %8.1f MB/s\n", mb / write);
    std::printf("json::Value read (json::parse):     %8.1f MB/s\n", mb / value);
    std::printf("simdjson DOM parse:                 %8.1f MB/s\n", mb / simd);
    // A figure above 1 means the typed read is slower than simdjson's parse.
    std::printf("typed read time / simdjson DOM parse time: %.2fx\n", typed / simd);
    return 0;
}
