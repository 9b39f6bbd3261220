/*
 * Reads a file at evenly spread offsets and later holds another file to the same bytes.
 * sample_of() takes the length, lets places() choose the offsets and keeps each block with its
 * offset; sample_fault() reads back at those stored offsets, so both files are compared at the
 * same places. The length is settled first, since the offsets only make sense for a file of that
 * length.
 */
#include "bench/support/sample.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace lumaro::bench {
namespace {

// The places of `blocks` blocks of `block` bytes spread over `length`.
std::vector<std::uintmax_t> places(std::uintmax_t length, std::size_t blocks, std::size_t block) {
  std::vector<std::uintmax_t> at;
  if (length == 0 || blocks == 0) return at;
  const std::uintmax_t last = length > block ? length - block : 0;
  for (std::size_t i = 0; i < blocks; ++i) {
    // With length 10000, block 4096 and 3 blocks, last is 5904 and the offsets are 0, 2952 and
    // 5904: blocks may overlap, and none runs past the end.
    const std::uintmax_t offset = blocks == 1 ? 0 : last * i / (blocks - 1);
    // A short file gives the same offset several times in a row; it is kept once.
    if (at.empty() || at.back() != offset) at.push_back(offset);
  }
  return at;
}

// All or nothing: a short read fails the stream, so callers stop at the first one.
std::optional<std::string> read_at(std::ifstream& in, std::uintmax_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  in.seekg(static_cast<std::streamoff>(offset));
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<Sample> sample_of(const std::filesystem::path& path, std::size_t blocks, std::size_t block) {
  std::error_code error;
  Sample sample;
  sample.length = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // A file shorter than a block is read as one block of its own length.
  const std::size_t size = static_cast<std::size_t>(std::min<std::uintmax_t>(block, sample.length));
  for (const std::uintmax_t offset : places(sample.length, blocks, size)) {
    auto bytes = read_at(in, offset, size);
    if (!bytes) return std::nullopt;
    sample.blocks.emplace_back(offset, std::move(*bytes));
  }
  return sample;
}

std::string sample_fault(const std::filesystem::path& path, const Sample& wanted) {
  std::error_code error;
  const std::uintmax_t length = std::filesystem::file_size(path, error);
  if (error) return "no file";
  if (length != wanted.length) return std::to_string(length) + " bytes, not " + std::to_string(wanted.length);
  std::ifstream in(path, std::ios::binary);
  if (!in) return "a file that cannot be read";
  for (const auto& [offset, bytes] : wanted.blocks) {
    const auto held = read_at(in, offset, bytes.size());
    if (!held) return "a file that cannot be read at offset " + std::to_string(offset);
    if (*held != bytes) {
      const bool zeros = std::all_of(held->begin(), held->end(), [](char c) { return c == '\0'; });
      return "other bytes at offset " + std::to_string(offset) + (zeros ? " (only zeros)" : "");
    }
  }
  return {};
}

}  // namespace lumaro::bench
