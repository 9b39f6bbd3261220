// A peer's product held whole to what it was made for: its length and the
// SHA-256 of every byte, read after the timed run (untimed). A product that
// holds the right bytes only at some places (a sparse file of the right
// length, a copy that wrote a few blocks, an archive whose entries are zeros
// of the right lengths) differs from its reference here, wherever its bytes
// are missing: nothing short of the whole work passes. Reading and digesting
// the product costs about what copying it does, and is never timed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/digest/digest.hpp"

namespace lumaro::bench {

struct Whole {
  std::uintmax_t length = 0;
  std::string sha256;
  bool zeros = true;  // no byte of it but zero
  friend bool operator==(const Whole& a, const Whole& b) { return a.length == b.length && a.sha256 == b.sha256; }
};

// Bytes handed over piece by piece (an archive's entry as it is read).
class Digesting {
 public:
  void update(std::string_view bytes);
  Whole done();

 private:
  digest::Sha256 sha_;
  Whole whole_;
};

// The file at `path` whole; nothing when it is missing or cannot be read.
std::optional<Whole> whole_of(const std::filesystem::path& path);

// "" when `made` is `wanted`; else what it holds instead, as a fault says it:
// "1048576 bytes, not 2097152", "other bytes (only zeros)", "other bytes".
std::string difference(const Whole& made, const Whole& wanted);

// difference() of the file at `path`: also "no file" when it is missing.
std::string whole_fault(const std::filesystem::path& path, const Whole& wanted);

}  // namespace lumaro::bench
