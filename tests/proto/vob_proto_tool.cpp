// Test helper driven by tests/python/test_proto_oracle.py: runs the codec on messages written by
// another protobuf runtime.
//
//     vob_proto_tool batch < records
//
// Input: records, each the varint length of a command, the command, the varint length of a
// payload and the payload. A command is "<mode> <package>.<Message>" with mode one of
//   roundtrip     decode the payload (length-delimited) and encode it again (length-delimited)
//   debug         decode and write the single-line debug text
//   pretty        decode and write the multi-line debug text
// Output: per record one status byte (0 success, 1 decode error, 2 bad command), the varint
// length of the result and the result: the output of the mode, the error's display text, or a
// description of the bad command.
#include <cstdint>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "proto/all_messages.hpp"
#include "vob/proto/codec.hpp"
#include "vob/proto/debug.hpp"

namespace {

using namespace vob::proto;

struct Outcome {
    int status;
    std::string data;
};

using Runner = std::function<Outcome(std::string_view mode, std::string_view payload)>;

template <class T>
Outcome run(std::string_view mode, std::string_view payload) {
    auto decoded = decode_length_prefixed<T>(payload);
    if (!decoded) return {1, decoded.error().display()};
    if (mode == "roundtrip") return {0, encode_length_prefixed(*decoded)};
    if (mode == "debug") return {0, debug_text(*decoded)};
    if (mode == "pretty") return {0, debug_text_pretty(*decoded)};
    return {2, "unknown mode " + std::string(mode)};
}

bool read_varint(std::string_view& in, std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64 && !in.empty(); shift += 7) {
        const auto byte = static_cast<unsigned char>(in.front());
        in.remove_prefix(1);
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if (byte < 0x80) return true;
    }
    return false;
}

bool read_chunk(std::string_view& in, std::string_view& chunk) {
    std::uint64_t length = 0;
    if (!read_varint(in, length) || length > in.size()) return false;
    chunk = in.substr(0, length);
    in.remove_prefix(length);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string_view(argv[1]) != "batch") {
        std::cerr << "usage: vob_proto_tool batch < records\n";
        return 2;
    }
    std::map<std::string, Runner, std::less<>> runners;
    testkit::for_each_message([&]<class T>(std::string_view package) {
        runners.emplace(std::string(package) + "." + std::string(Describe<T>::name), &run<T>);
    });

    std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    std::string_view rest = input;
    std::string output;
    while (!rest.empty()) {
        std::string_view command;
        std::string_view payload;
        if (!read_chunk(rest, command) || !read_chunk(rest, payload)) {
            std::cerr << "malformed record\n";
            return 2;
        }
        Outcome outcome;
        const auto space = command.find(' ');
        const auto runner = space == std::string_view::npos ? runners.end() : runners.find(command.substr(space + 1));
        if (runner == runners.end()) {
            outcome = {2, "unknown command " + std::string(command)};
        } else {
            outcome = runner->second(command.substr(0, space), payload);
        }
        output += static_cast<char>(outcome.status);
        char prefix[10];
        output.append(prefix, write_varint(prefix, outcome.data.size()));
        output += outcome.data;
    }
    std::cout.write(output.data(), static_cast<std::streamsize>(output.size()));
    return 0;
}
