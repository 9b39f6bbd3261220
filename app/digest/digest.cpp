#include "app/digest/digest.hpp"

#include <openssl/evp.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace lumaro::digest {
namespace {
constexpr char kHex[] = "0123456789abcdef";

// The SHA-256 implementation, looked up in OpenSSL's provider once rather than
// on every digest (EVP_sha256() is looked up again each time it is used). It
// lives as long as the process.
const EVP_MD* sha256() {
  static const EVP_MD* const md = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched != nullptr ? fetched : EVP_sha256();
  }();
  return md;
}
}  // namespace

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  if (context_ == nullptr || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is unavailable");
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_)); }

void Sha256::update(std::string_view bytes) {
  if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), bytes.data(), bytes.size()) != 1)
    throw std::runtime_error("SHA-256 is unavailable");
}

namespace {

// Lower-case hexadecimal of a digest's bytes.
std::string hex_of(const unsigned char* bytes, unsigned int length) {
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0xF]);
  }
  return out;
}

}  // namespace

std::string Sha256::hex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int length = 0;
  auto* context = static_cast<EVP_MD_CTX*>(context_);
  if (EVP_DigestFinal_ex(context, md.data(), &length) != 1 || EVP_DigestInit_ex(context, sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is unavailable");
  return hex_of(md.data(), length);
}

std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md.data(), &length, sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is unavailable");
  return hex_of(md.data(), length);
}

std::string uuid_v4() {
  std::array<unsigned char, 16> b{};
  // Straight from the kernel: one getrandom call, which for so few bytes is
  // never cut short once the pool is ready (it waits until then), and is
  // several times cheaper than OpenSSL's generator with its locking. The
  // system's random source failing is not a state the program can go on from.
  std::size_t filled = 0;
  while (filled < b.size()) {
    const ssize_t got = getrandom(b.data() + filled, b.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("no random source");
    }
    filled += static_cast<std::size_t>(got);
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[b[i] >> 4]);
    out.push_back(kHex[b[i] & 0xF]);
  }
  return out;
}

}  // namespace lumaro::digest
