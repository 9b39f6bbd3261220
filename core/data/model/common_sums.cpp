// The per-denominator word sums and their one bringing over the common
// denominator.
#include "core/data/model/common_sums.hpp"

#include <algorithm>
#include <utility>

#include "core/data/model/scaled.hpp"

namespace lumaro::data::model {
namespace {

// Adds short numbers without forming a fraction per addition: each distinct denominator owns a
// place in an open-addressed table, where its raw numerators gather. `add` finds the place through
// `bucket`, which also widens the running common denominator, and `finish` scales each place by
// that denominator divided by its own. Once `good_` turns false, `add` refuses and `finish` gives
// nothing. For 1/2 and 1/3 the common denominator is 6, the factors are 3 and 2, and the sum is 5.
std::uint64_t magnitude_of(std::int64_t n) {
  return n < 0 ? ~static_cast<std::uint64_t>(n) + 1 : static_cast<std::uint64_t>(n);
}

mpz_class unsigned_wide_integer(unsigned __int128 value) {
  mpz_class out(static_cast<unsigned long>(value >> 64));
  out <<= 64;
  out += static_cast<unsigned long>(value);
  return out;
}

std::size_t bucket_place(std::int64_t denominator, std::size_t size) {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(denominator) * 0x9E3779B97F4A7C15ULL) >> 32) &
         (size - 1);
}

}  // namespace

CommonSummer::CommonSummer(std::size_t bits) : bits_(bits), buckets_(64) {}

void CommonSummer::grow() {
  std::vector<Bucket> old = std::move(buckets_);
  buckets_.assign(old.size() * 2, Bucket{});
  for (Bucket& b : old) {
    if (b.denominator == 0) continue;
    std::size_t at = bucket_place(b.denominator, buckets_.size());
    while (buckets_[at].denominator != 0) at = (at + 1) & (buckets_.size() - 1);
    buckets_[at] = b;
  }
  // The places have moved, so the remembered one is dropped; 0 matches no denominator, since those
  // are positive.
  last_ = 0;
}

CommonSummer::Bucket& CommonSummer::bucket(std::int64_t denominator) {
  if (denominator == last_) [[likely]]
    return buckets_[last_place_];
  std::size_t at = bucket_place(denominator, buckets_.size());
  while (buckets_[at].denominator != denominator) {
    if (buckets_[at].denominator == 0) {
      // A new denominator: the common one grows to a multiple of it.
      mpz_lcm_ui(denominator_.get_mpz_t(), denominator_.get_mpz_t(), static_cast<unsigned long>(denominator));
      if (bit_length(denominator_) > bits_) {
        // The place handed back is still free and belongs to no denominator, so `add` must test
        // `good_` again before it writes.
        good_ = false;
        return buckets_[at];
      }
      // At most half the places are taken, so probing always meets a free one. With 64 places the
      // 33rd denominator doubles the table, and the search restarts because `at` is stale.
      if (2 * (used_ + 1) > buckets_.size()) {
        grow();
        return bucket(denominator);
      }
      buckets_[at].denominator = denominator;
      ++used_;
      break;
    }
    at = (at + 1) & (buckets_.size() - 1);
  }
  last_ = denominator;
  last_place_ = at;
  return buckets_[at];
}

bool CommonSummer::add(const Number& x) {
  if (!good_) return false;
  if (!x.is_short()) return good_ = false;
  Bucket& b = bucket(x.short_denominator());
  if (!good_) return false;
  const std::int64_t a = x.short_numerator();
  const std::uint64_t m = magnitude_of(a);
  b.sum += a;
  b.magnitudes += m;
  const unsigned __int128 square = static_cast<unsigned __int128>(m) * m;
  b.squares += square;
  // An unsigned sum that wrapped is smaller than the term just added.
  b.carries += b.squares < square ? 1 : 0;
  b.widest = std::max(b.widest, m);
  ++count_;
  return true;
}

std::optional<CommonSums> CommonSummer::finish() && {
  if (!good_) return std::nullopt;
  CommonSums out;
  out.count = count_;
  out.denominator = denominator_;
  mpz_class factor, term;
  for (const Bucket& b : buckets_) {
    if (b.denominator == 0) continue;
    mpz_divexact_ui(factor.get_mpz_t(), denominator_.get_mpz_t(), static_cast<unsigned long>(b.denominator));
    out.sum += wide_integer(b.sum) * factor;
    out.magnitudes += unsigned_wide_integer(b.magnitudes) * factor;
    term = factor * b.widest;
    if (term > out.widest) out.widest = term;
    mpz_class squares = unsigned_wide_integer(b.squares);
    if (b.carries != 0) squares += mpz_class(static_cast<unsigned long>(b.carries)) << 128;
    // A square carries the factor twice: 1/2 and 1/3 over 6 give 9 + 4 = 13.
    out.squares += squares * factor * factor;
  }
  return out;
}

}  // namespace lumaro::data::model
