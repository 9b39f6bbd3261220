// Content digests and random identifiers shared by the store and the services.
#pragma once

#include <string>
#include <string_view>

namespace lumaro::digest {

// SHA-256 of the bytes, as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// SHA-256 fed piece by piece, for content too long to hold at once.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  // The digest of everything fed, as 64 lower-case hexadecimal digits; the
  // digest starts afresh afterwards.
  std::string hex();

 private:
  void* context_;
};

// A random UUID version 4 in canonical lower-case text (8-4-4-4-12).
std::string uuid_v4();

}  // namespace lumaro::digest
