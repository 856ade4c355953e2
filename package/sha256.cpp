/*
 * Hashes a byte vector with OpenSSL and spells the digest as lowercase hex.
 */
#include "package/sha256.hpp"

#include <openssl/evp.h>

#include <cstdio>

namespace mxr::package {

std::string sha256_hex(const std::vector<uint8_t>& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  // Two hex digits and the terminator snprintf adds: 0x0A becomes 0a.
  char pair[3];
  for (unsigned i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

}  // namespace mxr::package
