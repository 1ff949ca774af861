#include "vob/base/sha256.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace vob::base {
namespace {

// Past the fetch of the digest method, libcrypto fails only when it cannot allocate; like running
// out of memory anywhere else, that is fatal rather than a wrong digest.
void require(bool succeeded) {
    if (!succeeded) std::abort();
}

// The SHA-256 implementation, kept once it has been fetched: fetching it is a lookup under a lock
// that would otherwise happen on every digest. A failed fetch is not kept (nor is its reason, in
// libcrypto's queue of errors), so each call that finds no implementation reports it afresh.
std::atomic<EVP_MD*> fetched_method{nullptr};

// libcrypto's reason for the last failure on this thread, and its queue of errors emptied.
std::string last_libcrypto_error() {
    const unsigned long code = ERR_peek_last_error();
    std::string reason;
    if (code != 0) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        reason = text;
    }
    ERR_clear_error();
    return reason;
}

error::Result<const EVP_MD*> fetch_sha256() {
    if (EVP_MD* method = fetched_method.load(std::memory_order_acquire)) return method;
    EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (fetched == nullptr) {
        std::string reason = last_libcrypto_error();
        return error::fail("OpenSSL's libcrypto provides no SHA-256 implementation (" +
                           (reason.empty() ? std::string("no reason given") : reason) +
                           "); its configuration (OPENSSL_CONF or the system's openssl.cnf) must activate a "
                           "provider of SHA-256, such as the default provider");
    }
    EVP_MD* expected = nullptr;
    if (!fetched_method.compare_exchange_strong(expected, fetched, std::memory_order_acq_rel)) {
        EVP_MD_free(fetched);  // another thread kept its own first
        return expected;
    }
    return fetched;
}

const EVP_MD* sha256_method() {
    auto method = fetch_sha256();
    require(method.has_value());
    return *method;
}

EVP_MD_CTX* new_context() {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    require(context != nullptr);
    return context;
}

}  // namespace

error::Result<void> sha256_available() {
    auto method = fetch_sha256();
    if (!method) return std::unexpected(std::move(method.error()));
    return {};
}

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
