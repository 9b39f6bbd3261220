// The trial sampler: seeds, the SHA-256 block stream of one trial, uniform
// integers below a bound, ticket tables and the drawing of one trial.
//
// Nothing here is approximate: masses become integer tickets exactly, and a
// drawn integer is uniform because attempts at or above the bound are thrown
// away whole. A stream belongs to one trial and is dropped after it, so the
// outcome of a trial depends on the seed and its index alone.
#include <openssl/evp.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "core/probability/trials.hpp"
#include "core/support/result.hpp"

namespace lumaro::probability::trials {
namespace {

// A plan is prepared once, then read without change by the trials drawn from it. For a trial, a
// fresh stream hashes blocks on demand, yields one integer below the plan's total, and that
// integer becomes a rank or a position in the plan's outcome list, which is finally turned into a
// value. Because no stream state passes from one trial to another, trials may be drawn in whatever
// order. Budget refusals travel back as results, while a failing digest throws.
constexpr std::string_view kDomain = "lumaro-probability-trials-v1";
// 28 domain bytes, a zero byte, 16 seed bytes and two 8-byte words: 28 + 1 + 16 + 8 + 8 = 61.
constexpr std::size_t kMessageBytes = 61;
constexpr std::size_t kMaxEligible = 4'096;
constexpr std::size_t kScratchBits = 512;

constexpr std::string_view kSeedMessage = "Use 32 lowercase hexadecimal seed digits.";

int nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Writes the lowest byte last whatever the host's byte order, so 258 is stored as six zeros, 1, 2.
void put_word(std::uint8_t* at, std::uint64_t value) {
  for (int i = 7; i >= 0; --i) {
    at[i] = static_cast<std::uint8_t>(value & 0xff);
    value >>= 8;
  }
}

std::size_t bits(const BigUint& value) { return mpz_sizeinbase(value.get_mpz_t(), 2); }

// The width of an attempt for a bound of at least 2: k bytes, and the mask of
// the first (0xff when the bit length is a whole number of bytes).
struct Width {
  std::size_t bytes;
  std::uint8_t mask;
};
// For w = 12 this gives 2 bytes and mask 0x0f; for w = 16, 2 bytes and mask 0xff, since the shift
// alone would give an empty mask.
Width width(std::size_t w) {
  const std::size_t rest = w % 8;
  return Width{(w + 7) / 8, rest == 0 ? std::uint8_t{0xff} : static_cast<std::uint8_t>((1u << rest) - 1)};
}

}  // namespace

core::Result<Seed> seed(std::string_view text) {
  if (text.size() != 32) return std::unexpected(invalid(kSeedMessage));
  Seed out{};
  for (std::size_t k = 0; k < 16; ++k) {
    const int high = nibble(text[2 * k]);
    const int low = nibble(text[2 * k + 1]);
    // Both digits are tested before they are combined, because the -1 of a bad digit would
    // otherwise blend into the byte. "a7" gives 10 * 16 + 7 = 167.
    if (high < 0 || low < 0) return std::unexpected(invalid(kSeedMessage));
    out[k] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return out;
}

Block block(const Seed& seed, std::uint64_t stream, std::uint64_t counter) {
  std::uint8_t message[kMessageBytes];
  std::memcpy(message, kDomain.data(), kDomain.size());
  // This offset and those below (29, 45, 53) are fixed by the 28-byte domain text; a domain of
  // another length would shift them all.
  message[28] = 0;
  std::memcpy(message + 29, seed.data(), seed.size());
  put_word(message + 45, stream);
  put_word(message + 53, counter);
  // One digest context per thread, kept between blocks: the one-shot call
  // looks the algorithm up again for every block.
  static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  thread_local const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  Block out;
  unsigned length = 0;
  // Initialising again for each block clears what the reused context held from the block before.
  if (sha256 == nullptr || context == nullptr || EVP_DigestInit_ex2(context.get(), sha256, nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), message, kMessageBytes) != 1 ||
      EVP_DigestFinal_ex(context.get(), out.data(), &length) != 1 || length != out.size())
    throw std::runtime_error("SHA-256 is unavailable");
  return out;
}

std::uint8_t Stream::byte() {
  // The position starts at 32, so the first read fetches block 0. The counter then names the next
  // block, not the current one, which consumed() relies on: after 33 bytes it is 2 with position
  // 1, giving 32 + 1.
  if (position_ == 32) {
    block_ = block(seed_, stream_, counter_);
    ++counter_;
    position_ = 1;
    return block_[0];
  }
  return block_[position_++];
}

core::Result<std::uint64_t> Stream::integer(std::uint64_t bound, algebra::Budget& budget) {
  // A single possible value needs no randomness, so neither stream bytes nor budget are used.
  if (bound <= 1) return 0;
  // For a bound of 1000, 999 has 10 bits: two bytes with mask 0x03 give 0 to 1023, and 1000 to
  // 1023 are redrawn. The bound exceeds half the masked range, so each attempt succeeds with a
  // chance above one half.
  const std::size_t w = static_cast<std::size_t>(std::bit_width(bound - 1));
  const Width attempt = width(w);
  for (;;) {
    // Charged inside the loop, so repeated rejections also run against the budget.
    LUMARO_CHECK(budget.integer_visit(attempt.bytes + 1));
    std::uint64_t x = byte() & attempt.mask;
    for (std::size_t i = 1; i < attempt.bytes; ++i) x = (x << 8) | byte();
    if (x < bound) return x;
  }
}

core::Result<BigUint> Stream::integer(const BigUint& bound, algebra::Budget& budget) {
  // For bounds of 2 or more, the word path reads the same bytes in the same order as the GMP path
  // below.
  if (mpz_fits_ulong_p(bound.get_mpz_t()) != 0 && std::numeric_limits<unsigned long>::digits >= 64)
    return BigUint(static_cast<unsigned long>(LUMARO_TRY(integer(static_cast<std::uint64_t>(bound.get_ui()), budget))));
  const BigUint top = bound - 1;
  const Width attempt = width(bits(top));
  std::vector<std::uint8_t> bytes(attempt.bytes);
  for (;;) {
    LUMARO_CHECK(budget.integer_visit(attempt.bytes + 1));
    for (std::size_t i = 0; i < attempt.bytes; ++i) bytes[i] = byte();
    bytes[0] &= attempt.mask;
    BigUint x;
    // Most significant byte first, matching the shifts of the word overload.
    mpz_import(x.get_mpz_t(), bytes.size(), 1, 1, 1, 0, bytes.data());
    if (x < bound) return x;
  }
}

BigUint gcd(BigUint a, BigUint b) {
  while (b != 0) {
    BigUint r = a % b;
    a = std::move(b);
    b = std::move(r);
  }
  return a;
}

// Masses 1/2, 1/3 and 1/6 have common denominator 6, so the counts are 3, 2, 1, the bounds 3, 5, 6
// and the total 6.
core::Result<Tickets> tickets(const std::vector<Rational>& masses) {
  BigUint common = 1;
  std::vector<BigUint> denominators;
  denominators.reserve(masses.size());
  for (const Rational& mass : masses) {
    denominators.push_back(mass.gmp_denominator());
    const BigUint g = gcd(common, denominators.back());
    // Dividing before multiplying keeps the intermediate value no larger than the least common
    // multiple itself.
    common = (common / g) * denominators.back();
    if (bits(common) > kScratchBits)
      return std::unexpected(MathError{"computation_limit", "Sampling tickets exceed 512-bit scratch arithmetic."});
  }
  std::vector<BigUint> counts;
  counts.reserve(masses.size());
  // Zero is the neutral start, as gcd(0, n) = n; positive masses then make the divisor nonzero
  // before it divides.
  BigUint divisor = 0;
  for (std::size_t k = 0; k < masses.size(); ++k) {
    counts.push_back(masses[k].gmp_numerator() * (common / denominators[k]));
    divisor = gcd(divisor, counts.back());
  }
  Tickets out;
  out.total = 0;
  for (BigUint& count : counts) {
    count /= divisor;
    out.total += count;
    out.bounds.push_back(out.total);
  }
  if (bits(out.total) > kScratchBits)
    return std::unexpected(MathError{"computation_limit", "Sampling ticket total exceeds 512 bits."});
  return out;
}

core::Result<Plan> prepare(const engine::Engine& engine, const model::EventExpr& given, const Rational& given_mass,
                           std::string_view limit_message, algebra::Budget& budget) {
  Plan plan;
  const counting::Resolved* resolved = engine.resolved();
  const bool filtered = resolved != nullptr && resolved->kind == counting::Resolved::Kind::Constrained;
  if (std::holds_alternative<model::Law::Uniform>(engine.specification().law) &&
      std::holds_alternative<model::EventExpr::Whole>(given) && !filtered) {
    plan.by_rank = true;
    plan.total = engine.cardinality();
    return plan;
  }
  LUMARO_CHECK(engine.each(budget, [&](const json::Value& outcome, const Rational& mass) -> core::Result<void> {
    // The event is evaluated before the mass is tested, so an error from it ends preparation even
    // on an outcome of zero mass.
    if (!LUMARO_TRY(engine.event(given, outcome, budget)) || mass.is_zero()) return {};
    // Only eligible outcomes count, and the test precedes the insertion: the 4,096th is accepted
    // and the next one refused.
    if (plan.outcomes.size() >= kMaxEligible)
      return std::unexpected(MathError{"sampling_preparation_limit", std::string(limit_message)});
    plan.masses.push_back(LUMARO_TRY(mass.div(given_mass)));
    plan.outcomes.push_back(outcome);
    return {};
  }));
  Tickets table = LUMARO_TRY(tickets(plan.masses));
  plan.bounds = std::move(table.bounds);
  plan.total = std::move(table.total);
  // Cumulative bounds never exceed the total, so testing the total alone covers each conversion.
  if (mpz_fits_ulong_p(plan.total.get_mpz_t()) != 0) {
    std::vector<std::uint64_t> small;
    small.reserve(plan.bounds.size());
    for (const BigUint& bound : plan.bounds) small.push_back(bound.get_ui());
    plan.small_bounds = std::move(small);
  }
  return plan;
}

core::Result<BigUint> pick(const Plan& plan, const Seed& seed, std::uint64_t index, algebra::Budget& budget) {
  Stream stream(seed, index);
  if (plan.by_rank) return stream.integer(plan.total, budget);
  if (plan.small_bounds) {
    const std::uint64_t x = LUMARO_TRY(stream.integer(static_cast<std::uint64_t>(plan.total.get_ui()), budget));
    const auto& bounds = *plan.small_bounds;
    // Finds the first bound strictly above x. With bounds 3, 5, 6, tickets 0 to 2 give place 0, 3
    // and 4 give place 1, and 5 gives place 2; a lower-bound search would put ticket 3 in place 0.
    return BigUint(static_cast<unsigned long>(std::upper_bound(bounds.begin(), bounds.end(), x) - bounds.begin()));
  }
  const BigUint x = LUMARO_TRY(stream.integer(plan.total, budget));
  return BigUint(static_cast<unsigned long>(std::upper_bound(plan.bounds.begin(), plan.bounds.end(), x) -
                                            plan.bounds.begin()));
}

core::Result<std::optional<json::Value>> outcome(const engine::Engine& engine, const Plan& plan, const BigUint& picked,
                                                 algebra::Budget& budget) {
  if (plan.by_rank) return engine.row(picked, budget);
  // The index is not checked here, so the pick must come from this same plan.
  return std::optional<json::Value>(plan.outcomes[picked.get_ui()]);
}

core::Result<std::optional<json::Value>> draw(const engine::Engine& engine, const Plan& plan, const Seed& seed,
                                              std::uint64_t index, algebra::Budget& budget) {
  return outcome(engine, plan, LUMARO_TRY(pick(plan, seed, index, budget)), budget);
}

}  // namespace lumaro::probability::trials
