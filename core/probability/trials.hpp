// Seeded trials of a probability model: the sampler, runs and their
// reconstruction.
//
// The sampler ("finite-probability-sampler-v1") turns a seed of 16 bytes and
// an absolute trial index into one byte stream: block c of trial s is the
// SHA-256 digest of "lumaro-probability-trials-v1", a zero byte, the seed and
// s and c as big-endian 64-bit words. An integer below a bound is read from
// the fewest whole bytes that hold bound - 1, the first byte masked down to
// its bit length, and drawn again while it is not below the bound. An
// integer is an outcome's rank (a uniform law over the whole space), or a
// ticket of a table built from the exact conditional masses, scaled to
// integers by their common denominator and reduced by the tickets' common
// divisor. Saved runs are replayed from this stream, so every byte order,
// width and rejection rule here is part of what a saved run means.
//
// A run draws its trials one index at a time and tallies up to four
// measurements (events and variables) exactly. Once its first trial has
// begun it never fails: a cancellation or a limit ends it early, and the
// record says how far it got, so that a later run can go on from its end
// index and draw exactly what one longer run would have drawn.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/probability/engine.hpp"
#include "core/probability/inputs.hpp"
#include "core/probability/model.hpp"

namespace lumaro::probability::trials {

using counting::BigUint;

inline constexpr std::string_view kSampler = "finite-probability-sampler-v1";
inline constexpr std::string_view kRunLimit = "Sampling preparation supports at most 4,096 positive-mass outcomes.";
inline constexpr std::string_view kReconstructionLimit = "Sampling preparation reached its bound.";

using Seed = std::array<std::uint8_t, 16>;
using Block = std::array<std::uint8_t, 32>;

// 32 lowercase hexadecimal digits.
core::Result<Seed> seed(std::string_view text);

// Block `counter` of the stream of trial `stream`.
Block block(const Seed& seed, std::uint64_t stream, std::uint64_t counter);

// The bytes of one trial, read in digest order, block after block.
class Stream {
 public:
  Stream(const Seed& seed, std::uint64_t stream) : seed_(seed), stream_(stream) {}

  std::uint8_t byte();
  // Uniform in 0 .. bound - 1 (bound >= 1); charges k + 1 integer operations
  // per attempt of k bytes, before reading them.
  core::Result<BigUint> integer(const BigUint& bound, algebra::Budget& budget);
  core::Result<std::uint64_t> integer(std::uint64_t bound, algebra::Budget& budget);

  std::uint64_t blocks() const { return counter_; }
  // Bytes read so far.
  std::uint64_t consumed() const { return counter_ == 0 ? 0 : (counter_ - 1) * 32 + position_; }

 private:
  Block block_{};
  Seed seed_;
  std::uint64_t stream_;
  std::uint64_t counter_ = 0;
  unsigned position_ = 32;
};

// Euclid's algorithm; gcd(a, 0) = a.
BigUint gcd(BigUint a, BigUint b);

struct Tickets {
  std::vector<BigUint> bounds;  // cumulative, strictly increasing
  BigUint total;
};
// The ticket table of positive masses in lowest terms, within 512 bits.
core::Result<Tickets> tickets(const std::vector<Rational>& masses);

// How a run or a reconstruction maps a drawn integer to an outcome.
struct Plan {
  bool by_rank = false;
  BigUint total;
  std::vector<json::Value> outcomes;  // ticket sampling: the eligible outcomes
  std::vector<Rational> masses;       // ... their conditional masses
  std::vector<BigUint> bounds;        // ... their cumulative tickets
  // The same bounds as machine words when the total fits in one.
  std::optional<std::vector<std::uint64_t>> small_bounds;
};
core::Result<Plan> prepare(const engine::Engine& engine, const model::EventExpr& given, const Rational& given_mass,
                           std::string_view limit_message, algebra::Budget& budget);
// What trial `index` draws: an outcome's rank (rank sampling) or its place
// in the sampling list (ticket sampling).
core::Result<BigUint> pick(const Plan& plan, const Seed& seed, std::uint64_t index, algebra::Budget& budget);
// The outcome of a pick; none when a drawn rank has no outcome.
core::Result<std::optional<json::Value>> outcome(const engine::Engine& engine, const Plan& plan, const BigUint& picked,
                                                 algebra::Budget& budget);
// The outcome of trial `index`.
core::Result<std::optional<json::Value>> draw(const engine::Engine& engine, const Plan& plan, const Seed& seed,
                                              std::uint64_t index, algebra::Budget& budget);

// The tally of one measurement over the trials so far.
struct Measurement {
  std::string kind;  // "event" or "variable"
  std::string id;
  Rational sum;
  std::uint64_t hits = 0;
  std::map<std::string, std::uint64_t> histogram;  // display text -> count

  // {"hits", "id", "kind", "sum"}.
  json::Value checkpoint() const;
  // {"frequency", "hits", "histogram", "id", "kind", "mean", "sum"} after n trials.
  core::Result<json::Value> summary(std::uint64_t n) const;
};

// The checks of a trial recipe, in order; every failure is invalid_probability.
core::Result<void> validate_recipe(const json::Value& recipe);

// A seeded run: the saved run record, or an error before the first trial.
core::Result<json::Value> run(const model::Specification& specification, const InputValues& values,
                              const json::Value& recipe, algebra::Budget& budget);

// The completed trials of a saved run replayed and checked against it.
core::Result<json::Value> reconstruct(const model::Specification& specification, const InputValues& values,
                                      const json::Value& recipe, const json::Value& saved, algebra::Budget& budget);

}  // namespace lumaro::probability::trials
