# The base layer (src/vob/base): error values, codecs, digests (OpenSSL's libcrypto), the hash of
# texts in tables; its tests are GoogleTest tables of cases.
vob_library(base LIBS OpenSSL::Crypto)
vob_test(base DEPENDS base)
