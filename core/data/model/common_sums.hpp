// Sums of short data numbers over one common denominator, in GMP integers.
//
// A column whose denominators have no common multiple within a machine word
// (fractions with denominators up to 97, say) has no scaled form, but its
// values usually have few distinct denominators. Each denominator's values
// are first summed in 128-bit words: the numerators, their magnitudes and
// their squares. Only then is each denominator's total brought over the least
// common multiple L of all of them, one GMP product per distinct
// denominator, so that summing n values takes n word additions and no
// fraction arithmetic: no gcd per addition, one per result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <gmpxx.h>

#include "core/data/model/number.hpp"

namespace lumaro::data::model {

struct CommonSums {
  std::size_t count = 0;
  mpz_class denominator = 1;  // L, the least common multiple of the denominators
  mpz_class sum;              // the sum of x L
  mpz_class squares;          // the sum of (x L)^2
  mpz_class magnitudes;       // the sum of |x L|
  mpz_class widest;           // the greatest |x L|
};

// Gathers the sums of numbers given one at a time.
class CommonSummer {
 public:
  // `bits` bounds the bit length of the common denominator.
  explicit CommonSummer(std::size_t bits);

  // Adds the next number; false, and from then on for good, once a number is
  // held in a GMP fraction or the common denominator passes its bound.
  bool add(const Number& x);

  // The sums of the numbers added, if every one was admitted.
  std::optional<CommonSums> finish() &&;

 private:
  // The values of one denominator so far. A square is below 2^126, so the
  // sum of squares is kept in two words and a count of their overflows.
  struct Bucket {
    std::int64_t denominator = 0;  // 0 for a free place
    __int128 sum = 0;
    unsigned __int128 magnitudes = 0;
    unsigned __int128 squares = 0;
    std::uint64_t carries = 0;  // each a 2^128 of the sum of squares
    std::uint64_t widest = 0;
  };

  Bucket& bucket(std::int64_t denominator);
  void grow();

  std::size_t bits_;
  std::size_t count_ = 0;
  std::size_t used_ = 0;
  std::vector<Bucket> buckets_;  // open addressing, a power of two in size
  mpz_class denominator_ = 1;
  std::int64_t last_ = 0;  // the denominator of the last number added, and its place
  std::size_t last_place_ = 0;
  bool good_ = true;
};

template <class Get>
std::optional<CommonSums> common_sums(std::size_t n, const Get& number_at, std::size_t bits) {
  CommonSummer summer(bits);
  for (std::size_t i = 0; i < n; ++i)
    if (!summer.add(number_at(i))) return std::nullopt;
  return std::move(summer).finish();
}

}  // namespace lumaro::data::model
