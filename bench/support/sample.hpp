// A few blocks of a file's bytes, read to tell what a peer made from a file
// of the right length that holds nothing: a sparse file of the snapshot's
// length, a copy that set its length and wrote no byte. Checking a length
// alone cannot tell them apart; reading every byte would cost as much as the
// work timed. The blocks are spread evenly over the file, the first and the
// last included, so a product is held to its reference at places a hollow
// one cannot know in advance without doing the work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumaro::bench {

struct Sample {
  std::uintmax_t length = 0;
  std::vector<std::pair<std::uintmax_t, std::string>> blocks;  // offset, bytes
};

// The sample of the file at `path`; nothing when it cannot be read whole.
std::optional<Sample> sample_of(const std::filesystem::path& path, std::size_t blocks = 16, std::size_t block = 4096);

// "" when the file at `path` is `wanted`'s length and holds its bytes at
// every block; else what it holds instead, as a fault says it ("no file",
// "1048576 bytes, not 2097152", "other bytes at offset 4096 (only zeros)").
std::string sample_fault(const std::filesystem::path& path, const Sample& wanted);

}  // namespace lumaro::bench
