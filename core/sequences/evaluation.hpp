// Exact term evaluation under hard limits.
//
// `eval` computes one expression at one index; `power` is the integer power;
// `Work` meters one calculation; `Evaluation` memoises the terms, recurrence
// predecessors and prefix sums of one specification for one calculation; and
// `cell` turns a term result into the JSON cell every sequence result shows.
//
// Limits are of two scopes. A Work allows one million expression visits and
// 4,096 term evaluations per calculation; the Budget behind it allows the same
// across every calculation that shares it, and carries cancellation and the
// two-second deadline, tested at every visit. Failures of the meter and of the
// budget are never memoised (asking again charges again), while every computed
// term (value or failure) is, and the first failing term of a recurrence
// blocks every later one with a message naming it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/json/json.hpp"
#include "core/numbers/rational.hpp"
#include "core/sequences/specification.hpp"

namespace lumaro::sequences {

using TermResult = core::Result<Rational>;
using Values = std::map<std::string, Rational, std::less<>>;

inline constexpr std::uint64_t kMaxVisits = 1'000'000;
inline constexpr std::uint64_t kMaxEvaluations = 4'096;
inline constexpr std::int64_t kMaxExponent = 1'000'000;

// The budget's counters that only sequence work charges.
inline std::uint64_t& sequence_visits(algebra::Budget& budget) { return budget.expression_visits; }
inline std::uint64_t& sequence_evaluations(algebra::Budget& budget) { return budget.term_evaluations; }

struct Work {
  explicit Work(algebra::Budget& b) : budget(b) {}
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;

  // One expression visit: the per-calculation and per-budget visit limits,
  // then cancellation, the budget's limits and its clock.
  core::Result<void> visit();

  algebra::Budget& budget;
  std::uint64_t visits = 0;
  std::uint64_t evaluations = 0;
};

// An exact result beyond 256 bits keeps the bound's message as a
// computation limit.
MathError exact_limit(const MathError& error);

// `earlier` holds the terms before n, oldest first (empty outside recurrences).
TermResult eval(const Expr& expression, std::int64_t n, const Values& parameters, const std::vector<Rational>& earlier,
                Work& work);
TermResult power(Rational base, std::int64_t exponent, Work& work);

class Evaluation {
 public:
  // The sequence record must have passed validate(); all three are borrowed.
  Evaluation(const Specification& specification, const Values& parameters, Work& work);

  TermResult term(std::int64_t n);
  // The sum of `count` consecutive terms from index `from`.
  TermResult sum(std::int64_t from, std::uint64_t count);
  // The sum of the first `count` terms of the domain.
  TermResult prefix_sum(std::uint64_t count);
  // The charge before each new term evaluation.
  core::Result<void> reserve();

  const Specification& specification() const { return specification_; }

 private:
  TermResult direct(std::int64_t n);
  TermResult recurrent(std::int64_t n);

  std::vector<Rational> recurrence_terms_;
  std::vector<TermResult> prefix_sums_;
  std::optional<std::pair<std::int64_t, MathError>> blocked_;
  const Specification& specification_;
  const Values& parameters_;
  Work& work_;
  std::map<std::int64_t, TermResult> memo_;
};

// {"approximation", "latex", "status": "exact", "value"} for a value;
// {"diagnostic": {"code", "message"}, "status"} for a failure.
json::Value cell(const TermResult& result);
// The status word of a failure code.
std::string_view status_of(std::string_view code);

}  // namespace lumaro::sequences
