// The protobuf codec next to libprotobuf on the same bytes: encode and decode of a DataRoom by
// each, alternating within every run, in one process.
//
//     vob_proto_peer_bench nodes [count] [content bytes] [runs]   (default 50000 64 21)
//     vob_proto_peer_bench bytes [count] [content bytes] [runs]   (default 100 262144 21)
//     vob_proto_peer_bench file PATH [runs]                       a length-prefixed DataRoom, as
//                                                                 the compile writes it
//     vob_proto_peer_bench ... --only SIDE                        runs one side only (for an
//                                                                 instruction count; see run_peers.py)
//
// libprotobuf's side uses the C++ classes protoc generates from tests/proto/oracle: it decodes
// into an Arena made and released per call (the arena's fastest use), and encodes with
// SerializeToString from a message it decoded once. Our side decodes with decode_data_room and
// encodes with encode_data_room; both release what they decoded within the timed call. A ratio is
// our time over libprotobuf's (median of the runs' own ratios).
#include <google/protobuf/arena.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bench/proto/bench_room.hpp"
#include "data_room.pb.h"
#include "vob/proto/codec.hpp"

namespace {

volatile std::size_t sink;

std::string_view body_of(std::string_view prefixed) {
    std::uint64_t length = 0;
    std::size_t i = 0;
    for (int shift = 0; i < prefixed.size(); shift += 7) {
        const auto byte = static_cast<unsigned char>(prefixed[i++]);
        length |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if (byte < 0x80) break;
    }
    return prefixed.substr(i, length);
}

// The timed sides, out of line so that callgrind can count each apart (--toggle-collect).
[[gnu::noinline]] void vob_decode(std::string_view prefixed) {
    sink = vob::proto::data_room::decode_data_room(prefixed)->initial_configuration->elements.size();
}
[[gnu::noinline]] void peer_decode(std::string_view body) {
    google::protobuf::Arena arena;
    auto* room = google::protobuf::Arena::CreateMessage<::data_room::DataRoom>(&arena);
    if (!room->ParseFromArray(body.data(), static_cast<int>(body.size()))) std::abort();
    sink = static_cast<std::size_t>(room->initial_configuration().elements_size());
}
[[gnu::noinline]] void vob_encode(const vob::proto::data_room::DataRoom& room) {
    sink = vob::proto::data_room::encode_data_room(room).size();
}
[[gnu::noinline]] void peer_encode(const ::data_room::DataRoom& room) { sink = room.SerializeAsString().size(); }
[[gnu::noinline]] void plain_copy(std::string_view bytes) {
    std::string copy(bytes);
    sink = static_cast<std::size_t>(copy[copy.size() / 2]);
}

template <class F>
double time_ms(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int usage() {
    std::fprintf(stderr, "usage: vob_proto_peer_bench nodes|bytes [count] [content] [runs] | file PATH [runs] [--only SIDE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string only;
    if (args.size() >= 2 && args[args.size() - 2] == "--only") {
        only = args.back();
        args.resize(args.size() - 2);
    }
    if (args.empty()) return usage();
    const std::string shape = args[0];
    const auto number = [&](std::size_t i, long long fallback) { return args.size() > i ? std::atoll(args[i].c_str()) : fallback; };

    std::string prefixed;
    std::string label;
    int runs = 21;
    if (shape == "file") {
        if (args.size() < 2) return usage();
        std::ifstream file(args[1], std::ios::binary);
        prefixed.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        runs = static_cast<int>(number(2, 21));
        label = "compiled room " + args[1];
    } else if (shape == "nodes" || shape == "bytes") {
        const bool nodes = shape == "nodes";
        const int count = static_cast<int>(number(1, nodes ? 50000 : 100));
        const auto content = static_cast<std::size_t>(number(2, nodes ? 64 : 262144));
        runs = static_cast<int>(number(3, 21));
        prefixed = vob::proto::data_room::encode_data_room(vob::bench::make_room(count, content));
        label = std::to_string(count) + " nodes of " + std::to_string(content) + " content bytes";
    } else {
        return usage();
    }
    const std::string_view body = body_of(prefixed);

    auto ours = vob::proto::data_room::decode_data_room(prefixed);
    if (!ours) {
        std::fprintf(stderr, "decode_data_room failed\n");
        return 1;
    }
    const vob::proto::data_room::DataRoom& room = *ours;
    google::protobuf::Arena arena;
    auto* peer = google::protobuf::Arena::CreateMessage<::data_room::DataRoom>(&arena);
    if (!peer->ParseFromArray(body.data(), static_cast<int>(body.size()))) {
        std::fprintf(stderr, "libprotobuf could not parse the room\n");
        return 1;
    }
    // Both encoders write the same bytes (fields in number order, defaults left out).
    if (peer->SerializeAsString() != body || vob::proto::data_room::encode_data_room(room) != prefixed) {
        std::fprintf(stderr, "note: the encodings differ from the input\n");
    }

    if (!only.empty()) {
        for (int i = 0; i < runs; ++i) {
            if (only == "vob_decode") vob_decode(prefixed);
            else if (only == "peer_decode") peer_decode(body);
            else if (only == "vob_encode") vob_encode(room);
            else if (only == "peer_encode") peer_encode(*peer);
            else if (only == "copy") plain_copy(prefixed);
            else return usage();
        }
        return 0;
    }

    std::vector<double> copy, vd, pd, ve, pe, decode_ratio, encode_ratio;
    for (int i = 0; i < runs; ++i) {
        copy.push_back(time_ms([&] { plain_copy(prefixed); }));
        vd.push_back(time_ms([&] { vob_decode(prefixed); }));
        pd.push_back(time_ms([&] { peer_decode(body); }));
        ve.push_back(time_ms([&] { vob_encode(room); }));
        pe.push_back(time_ms([&] { peer_encode(*peer); }));
        decode_ratio.push_back(vd.back() / pd.back());
        encode_ratio.push_back(ve.back() / pe.back());
    }
    std::printf("DataRoom, %s: %zu bytes, median of %d runs\n", label.c_str(), prefixed.size(), runs);
    std::printf("  copy (allocate + memcpy)        %9.3f ms\n", median(copy));
    std::printf("  decode: ours %9.3f ms  libprotobuf+Arena %9.3f ms  ours/peer %.2f  ours/copy %.2f  peer/copy %.2f\n",
                median(vd), median(pd), median(decode_ratio), median(vd) / median(copy), median(pd) / median(copy));
    std::printf("  encode: ours %9.3f ms  libprotobuf       %9.3f ms  ours/peer %.2f  ours/copy %.2f  peer/copy %.2f\n",
                median(ve), median(pe), median(encode_ratio), median(ve) / median(copy), median(pe) / median(copy));
    return 0;
}
