// Protobuf decoding of every platform message through decode_length_prefixed<T>, with its round
// trip. The input is "<package>.<Message>\n<length-prefixed bytes>".
// fuzz-links: vob_proto
// fuzz-slow: its compile (every message's codec, under the sanitizers) is the build's longest
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "proto/all_messages.hpp"
#include "support/proto_check.hpp"

namespace {

using Check = void (*)(std::string_view);

struct Entry {
    std::string name;
    Check check;
};

const std::vector<Entry>& entries() {
    static const std::vector<Entry> all = [] {
        std::vector<Entry> out;
        vob::proto::testkit::for_each_message([&]<class T>(std::string_view package) {
            out.push_back({std::string(package) + "." + std::string(vob::proto::Describe<T>::name),
                           [](std::string_view bytes) {
                               vob::fuzz::check_proto<T>(bytes, &vob::proto::decode_length_prefixed<T>);
                           }});
        });
        return out;
    }();
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [name, bytes] = vob::fuzz::select(vob::fuzz::as_text(data, size));
    const auto& all = entries();
    static const std::vector<std::string_view> names = [&] {
        std::vector<std::string_view> out;
        for (const auto& e : all) out.push_back(e.name);
        return out;
    }();
    all[vob::fuzz::pick(name, names)].check(bytes);
    return 0;
}
