/*
 * Digests a file piece by piece and words how it differs from a reference. whole_of() feeds blocks
 * of 1 MiB to Digesting, which keeps length, hash and the zeros flag in step, and whole_fault()
 * passes the result to difference().
 */
#include "bench/support/whole.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

namespace lumaro::bench {

void Digesting::update(std::string_view bytes) {
  sha_.update(bytes);
  whole_.length += bytes.size();
  // Once a non-zero byte was seen the flag stays false and later pieces are not scanned.
  if (whole_.zeros) whole_.zeros = std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

Whole Digesting::done() {
  whole_.sha256 = sha_.hex();
  Whole out = whole_;
  whole_ = Whole{};
  return out;
}

std::optional<Whole> whole_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Digesting digesting;
  std::vector<char> block(1u << 20);
  // The last, short read ends the loop but its bytes still count through gcount(): 1.5 MiB comes
  // as 1048576 and 524288 bytes.
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    digesting.update(std::string_view(block.data(), static_cast<std::size_t>(in.gcount())));
  }
  if (in.bad()) return std::nullopt;
  return digesting.done();
}

std::string difference(const Whole& made, const Whole& wanted) {
  if (made.length != wanted.length) return std::to_string(made.length) + " bytes, not " + std::to_string(wanted.length);
  if (made.sha256 != wanted.sha256) return made.zeros ? "other bytes (only zeros)" : "other bytes";
  return {};
}

std::string whole_fault(const std::filesystem::path& path, const Whole& wanted) {
  std::error_code error;
  // A folder is answered as "no file" too.
  if (!std::filesystem::is_regular_file(path, error)) return "no file";
  const auto made = whole_of(path);
  if (!made) return "a file that cannot be read";
  return difference(*made, wanted);
}

}  // namespace lumaro::bench
