// SHA-256 digests, computed by OpenSSL's libcrypto.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct evp_md_ctx_st;

namespace vob::base {

using Sha256Digest = std::array<std::uint8_t, 32>;

// The SHA-256 digest of `data`.
Sha256Digest sha256(std::string_view data);

// A SHA-256 digest computed piece by piece: `digest()` gives the digest of everything passed to
// `update` so far and leaves the state as it is, so that more data can follow. A copy carries
// the state on independently; a moved-from hasher may only be assigned to or destroyed.
class Sha256 {
public:
    Sha256();
    Sha256(const Sha256& other);
    Sha256(Sha256&& other) noexcept;
    Sha256& operator=(const Sha256& other);
    Sha256& operator=(Sha256&& other) noexcept;
    ~Sha256();

    void update(std::string_view data);
    Sha256Digest digest() const;

private:
    evp_md_ctx_st* context_;
};

}  // namespace vob::base
