// SHA-256 digests, computed by OpenSSL's libcrypto.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "vob/base/error.hpp"

struct evp_md_ctx_st;

namespace vob::base {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Whether libcrypto can compute SHA-256 digests. libcrypto reads its own configuration file
// (OPENSSL_CONF or the system's) on first use, and a configuration that activates no provider of
// SHA-256 leaves it without one: the error then says so, with libcrypto's reason. Callers check
// this before they hash; once it has succeeded, it succeeds for the life of the process.
error::Result<void> sha256_available();

// The SHA-256 digest of `data`. libcrypto must provide SHA-256 (sha256_available()); without it,
// or when it cannot allocate, the process ends, as on running out of memory anywhere else.
Sha256Digest sha256(std::string_view data);

// A SHA-256 digest computed piece by piece (libcrypto must provide SHA-256, as for sha256()): `digest()` gives the digest of everything passed to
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
