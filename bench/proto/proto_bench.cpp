// Encoding and decoding of a large DataRoom, next to a plain copy of its encoded bytes.
//
//     vob_proto_bench [nodes] [content bytes per node] [runs]
//
// The room holds `nodes` static-content nodes (each a framed StaticContentConfiguration of the
// given size), a container node per ten of them with mount points, and user permissions. Every
// timing is the median of the runs. The copy baseline allocates a buffer of the encoded size and
// copies the encoded bytes into it, which is the least any encoder producing a fresh buffer does.
// Encoding aims at no more than twice the copy.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/proto/bench_room.hpp"
#include "vob/proto/codec.hpp"

namespace {

using namespace vob::proto;
using namespace vob::proto::data_room;
using vob::bench::make_room;

template <class F>
double time_ms(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

volatile std::size_t sink;

// FNV-1a of the encoded bytes, printed so that a change meant to keep the encoding can be checked.
std::uint64_t fingerprint(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    return hash;
}

}  // namespace

int main(int argc, char** argv) {
    const int nodes = argc > 1 ? std::atoi(argv[1]) : 5000;
    const std::size_t content = argc > 2 ? static_cast<std::size_t>(std::atoll(argv[2])) : 4096;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 21;

    const DataRoom room = make_room(nodes, content);
    const std::string encoded = encode_data_room(room);

    // The measurements alternate within each run, so that a change in machine load touches all
    // of them alike.
    std::vector<double> copies, sizes, encodes, decodes;
    for (int i = 0; i < runs; ++i) {
        copies.push_back(time_ms([&] {
            std::unique_ptr<char[]> buffer(new char[encoded.size()]);
            std::memcpy(buffer.get(), encoded.data(), encoded.size());
            sink = static_cast<std::size_t>(buffer[encoded.size() / 2]);
        }));
        sizes.push_back(time_ms([&] { sink = message_size(room); }));
        encodes.push_back(time_ms([&] { sink = encode_data_room(room).size(); }));
        decodes.push_back(time_ms([&] { sink = decode_data_room(encoded)->initial_configuration->elements.size(); }));
    }
    const double copy = median(copies);
    const double size = median(sizes);
    const double encode = median(encodes);
    const double decode = median(decodes);

    if (decode_data_room(encoded) != room) {
        std::fprintf(stderr, "decoded room differs from the encoded one\n");
        return 1;
    }
    std::printf("DataRoom: %d static nodes of %zu content bytes, %zu bytes encoded (FNV-1a %016llx), median of %d runs\n",
                nodes, content, encoded.size(), static_cast<unsigned long long>(fingerprint(encoded)), runs);
    std::printf("  copy (allocate + memcpy) %9.3f ms  %7.2f GB/s\n", copy, encoded.size() / copy / 1e6);
    std::printf("  message_size             %9.3f ms\n", size);
    std::printf("  encode_data_room         %9.3f ms  %7.2f GB/s  %.2fx copy\n", encode, encoded.size() / encode / 1e6,
                encode / copy);
    std::printf("  decode_data_room         %9.3f ms  %7.2f GB/s  %.2fx copy\n", decode, encoded.size() / decode / 1e6,
                decode / copy);
    return 0;
}
