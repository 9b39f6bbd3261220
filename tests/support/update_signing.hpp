// A minisign key made for one test (never kept anywhere), and the signature
// files minisign writes with it: the public-key file and the .minisig of a
// package, in their text form or as the Base64 of that text.
#pragma once

#include <sodium.h>

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumaro::testing {

inline std::string to_base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

class SigningKey {
 public:
  SigningKey() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
    crypto_sign_keypair(public_.data(), secret_.data());
    randombytes_buf(id_.data(), id_.size());
  }

  // The two-line public-key file.
  std::string public_file() const {
    std::string raw = "Ed";
    raw.append(reinterpret_cast<const char*>(id_.data()), id_.size());
    raw.append(reinterpret_cast<const char*>(public_.data()), public_.size());
    return "untrusted comment: minisign public key\n" + to_base64(raw) + "\n";
  }
  // What the build's key setting holds: the Base64 of that file.
  std::string public_key() const { return to_base64(public_file()); }

  // The .minisig text of `bytes` with that trusted comment; prehashed (the
  // "ED" form minisign writes) or the legacy "Ed" form over the raw bytes.
  std::string signature_file(std::string_view bytes, std::string_view trusted, bool prehashed = true) const {
    std::array<unsigned char, crypto_sign_BYTES> mark{};
    if (prehashed) {
      unsigned char digest[crypto_generichash_BYTES_MAX];
      crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                         nullptr, 0);
      crypto_sign_detached(mark.data(), nullptr, digest, sizeof digest, secret_.data());
    } else {
      crypto_sign_detached(mark.data(), nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                           secret_.data());
    }
    std::string first = prehashed ? "ED" : "Ed";
    first.append(reinterpret_cast<const char*>(id_.data()), id_.size());
    first.append(reinterpret_cast<const char*>(mark.data()), mark.size());
    std::string global_part(reinterpret_cast<const char*>(mark.data()), mark.size());
    global_part.append(trusted);
    std::array<unsigned char, crypto_sign_BYTES> global{};
    crypto_sign_detached(global.data(), nullptr, reinterpret_cast<const unsigned char*>(global_part.data()),
                         global_part.size(), secret_.data());
    return "untrusted comment: signature from minisign secret key\n" + to_base64(first) + "\ntrusted comment: " +
           std::string(trusted) + "\n" +
           to_base64(std::string_view(reinterpret_cast<const char*>(global.data()), global.size())) + "\n";
  }
  // As an update manifest carries it: the Base64 of the .minisig text.
  std::string signature(std::string_view bytes, std::string_view version) const {
    return to_base64(signature_file(bytes, "timestamp:1767000000 file:lumaro version:" + std::string(version)));
  }

 private:
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_{};
  std::array<unsigned char, 8> id_{};
};

}  // namespace lumaro::testing
