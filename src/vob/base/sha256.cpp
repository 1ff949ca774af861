#include "vob/base/sha256.hpp"

#include <openssl/evp.h>

#include <cstdlib>

namespace vob::base {

Sha256Digest sha256(std::string_view data) {
    Sha256Digest digest{};
    unsigned int size = 0;
    // A one-shot digest fails only when libcrypto cannot allocate or load its default provider;
    // like running out of memory anywhere else, that is fatal rather than a wrong digest.
    if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
        size != digest.size()) {
        std::abort();
    }
    return digest;
}

}  // namespace vob::base
