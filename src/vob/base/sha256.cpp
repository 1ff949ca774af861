#include "vob/base/sha256.hpp"

#include <openssl/evp.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace vob::base {
namespace {

// libcrypto fails only when it cannot allocate or load its default provider; like running out of
// memory anywhere else, that is fatal rather than a wrong digest.
void require(bool succeeded) {
    if (!succeeded) std::abort();
}

// The SHA-256 implementation, fetched from the default provider once: fetching it is a lookup
// under a lock that would otherwise happen on every digest.
const EVP_MD* sha256_method() {
    static EVP_MD* const method = [] {
        EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        require(fetched != nullptr);
        return fetched;
    }();
    return method;
}

EVP_MD_CTX* new_context() {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    require(context != nullptr);
    return context;
}

}  // namespace

Sha256Digest sha256(std::string_view data) {
    Sha256Digest digest{};
    unsigned int size = 0;
    require(EVP_Digest(data.data(), data.size(), digest.data(), &size, sha256_method(), nullptr) == 1 &&
            size == digest.size());
    return digest;
}

Sha256::Sha256() : context_(new_context()) { require(EVP_DigestInit_ex(context_, sha256_method(), nullptr) == 1); }

Sha256::Sha256(const Sha256& other) : context_(new_context()) {
    require(EVP_MD_CTX_copy_ex(context_, other.context_) == 1);
}

Sha256::Sha256(Sha256&& other) noexcept : context_(std::exchange(other.context_, nullptr)) {}

Sha256& Sha256::operator=(const Sha256& other) {
    if (this != &other) {
        Sha256 copy(other);
        std::swap(context_, copy.context_);
    }
    return *this;
}

Sha256& Sha256::operator=(Sha256&& other) noexcept {
    std::swap(context_, other.context_);
    return *this;
}

Sha256::~Sha256() { EVP_MD_CTX_free(context_); }

void Sha256::update(std::string_view data) { require(EVP_DigestUpdate(context_, data.data(), data.size()) == 1); }

Sha256Digest Sha256::digest() const {
    // The state is finished in a copy held by the thread and reused, so that a digest does not
    // allocate and free a context of its own each time.
    thread_local const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> finished{new_context(),
                                                                                        &EVP_MD_CTX_free};
    require(EVP_MD_CTX_copy_ex(finished.get(), context_) == 1);
    Sha256Digest digest{};
    unsigned int size = 0;
    require(EVP_DigestFinal_ex(finished.get(), digest.data(), &size) == 1 && size == digest.size());
    return digest;
}

}  // namespace vob::base
