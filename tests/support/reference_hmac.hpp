// HMAC-SHA512 through OpenSSL's EVP_MAC interface, apart from the client's own:
// what the tests and the fake recognition services check a signature against.
#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace lumaro::testing {

// The lowercase hex of HMAC-SHA512(key, body).
inline std::string reference_hmac(std::string_view key, std::string_view body) {
  unsigned char out[64];
  std::size_t length = 0;
  EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA512", nullptr, key.data(), key.size(),
            reinterpret_cast<const unsigned char*>(body.data()), body.size(), out, sizeof out, &length);
  std::string hex;
  char pair[3];
  for (std::size_t i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", out[i]);
    hex += pair;
  }
  return hex;
}

}  // namespace lumaro::testing
