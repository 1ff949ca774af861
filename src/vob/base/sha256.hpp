// SHA-256 digests, computed by OpenSSL's libcrypto.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vob::base {

using Sha256Digest = std::array<std::uint8_t, 32>;

// The SHA-256 digest of `data`.
Sha256Digest sha256(std::string_view data);

}  // namespace vob::base
