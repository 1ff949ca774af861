#include "vob/base/sha256.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "vob/base/hex.hpp"

namespace {

struct DigestCase {
    std::string data;
    std::string digest_hex;
};

void PrintTo(const DigestCase& c, std::ostream* out) { *out << testing::PrintToString(c.data); }

class Sha256Digests : public testing::TestWithParam<DigestCase> {};

TEST_P(Sha256Digests, MatchTheKnownValue) {
    const auto digest = vob::base::sha256(GetParam().data);
    const auto expected = vob::base::decode_hex(GetParam().digest_hex).value();
    EXPECT_EQ(std::string(digest.begin(), digest.end()), expected);
}

std::string text(const vob::base::Sha256Digest& digest) { return {digest.begin(), digest.end()}; }

// Fed in two pieces split anywhere, the digest is the one-shot digest; a digest taken between the
// pieces is that of the first piece and leaves the state as it was; a copy goes on alone.
TEST_P(Sha256Digests, PieceByPieceMatchesTheOneShotDigest) {
    const std::string& data = GetParam().data;
    const auto expected = vob::base::decode_hex(GetParam().digest_hex).value();
    for (std::size_t split = 0; split <= data.size(); ++split) {
        const std::string_view first = std::string_view(data).substr(0, split);
        vob::base::Sha256 hasher;
        hasher.update(first);
        EXPECT_EQ(hasher.digest(), vob::base::sha256(first)) << split;
        const vob::base::Sha256 copy = hasher;
        vob::base::Sha256 assigned;
        assigned.update("discarded");
        assigned = hasher;
        hasher.update(std::string_view(data).substr(split));
        EXPECT_EQ(text(hasher.digest()), expected) << split;
        EXPECT_EQ(copy.digest(), vob::base::sha256(first)) << split;
        vob::base::Sha256 moved = std::move(assigned);
        moved.update(std::string_view(data).substr(split));
        EXPECT_EQ(text(moved.digest()), expected) << split;
    }
}

// Hashers finishing their digests at the same time on several threads each get their own
// digest: the context a digest is finished in is not shared between threads.
TEST(Sha256, DigestsOnSeveralThreadsAtOnceAreTheirOwn) {
    constexpr int thread_count = 4;
    std::vector<int> wrong(thread_count, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([t, &wrong] {
            vob::base::Sha256 hasher;
            std::string fed;
            for (int i = 0; i < 300; ++i) {
                const std::string piece(static_cast<std::size_t>(1 + (i + t) % 70), static_cast<char>('a' + t));
                hasher.update(piece);
                fed += piece;
                if (hasher.digest() != vob::base::sha256(fed)) ++wrong[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(thread_count, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Sha256Digests,
    testing::Values(
        DigestCase{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        DigestCase{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Two blocks of input.
        DigestCase{"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                   "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // Bytes after a NUL are hashed too.
        DigestCase{std::string("a\0b", 3),
                   "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"}));

}  // namespace
