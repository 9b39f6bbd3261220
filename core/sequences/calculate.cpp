// Sequence calculations: argument reading and the three result records.
#include "core/sequences/calculate.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "core/support/result.hpp"
#include "core/json/members.hpp"

namespace lumaro::sequences {

namespace {

// Builds one Work and one Evaluation over a validated specification, reads the arguments of the
// chosen operation and turns what the evaluation returns into JSON records. Control enters at
// calculate, where bad arguments end the call through calc_fail; after that a failed term,
// difference or sum travels as a TermResult and ends in a cell. A window fills its rows in
// increasing index order on that one Evaluation, so later rows reuse the terms and prefix sums
// stored for earlier ones.
std::unexpected<MathError> calc_fail(std::string_view code, std::string message) {
  return std::unexpected(MathError{code, std::move(message)});
}

core::Result<std::int64_t> integer_argument(const json::Value& arguments, std::string_view key) {
  if (auto v = json::int64_member(arguments, key)) return *v;
  return calc_fail("invalid_index", "Choose an integer " + std::string(key) + ".");
}

// The sign is tested before the cast, since a negative count would turn into a huge unsigned one.
// Zero passes and gives an empty window or an empty sum.
core::Result<std::uint64_t> count_argument(const json::Value& arguments) {
  auto v = json::int64_member(arguments, "count");
  if (!v || *v < 0 || static_cast<std::uint64_t>(*v) > kMaxEvaluations)
    return calc_fail("computation_limit", "Choose a nonnegative term count up to 4,096.");
  return static_cast<std::uint64_t>(*v);
}

json::Value window(const Specification& spec, Evaluation& evaluation, std::int64_t from, std::uint64_t count) {
  json::Value rows = json::Value::array();
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::int64_t n = from + static_cast<std::int64_t>(i);
    TermResult t = evaluation.term(n);
    json::Value difference;  // null at the first index
    if (n != spec.first) {
      // The lambda gives LUMARO_TRY its own function to return from, so a failed previous term
      // becomes this row's difference cell and does not end the window. A failure of the term
      // itself is passed on first.
      TermResult d = [&]() -> TermResult {
        if (!t) return t;
        Rational before = LUMARO_TRY(evaluation.term(n - 1));
        auto diff = t->sub(before);
        if (!diff) return std::unexpected(exact_limit(diff.error()));
        return diff;
      }();
      difference = cell(d);
    }
    // The guard keeps n - spec.first from going negative before the unsigned cast. With first
    // index 2, row n = 5 sums 5 - 2 + 1 = 4 terms, indices 2 to 5.
    TermResult prefix = n < spec.first ? TermResult(calc_fail("outside_domain", "The index precedes the first term."))
                                       : evaluation.sum(spec.first, static_cast<std::uint64_t>(n - spec.first) + 1);
    json::Value row = json::Value::object();
    row["difference"] = std::move(difference);
    row["n"] = n;
    row["prefixSum"] = cell(prefix);
    row["term"] = cell(t);
    rows.push_back(std::move(row));
  }
  json::Value out = json::Value::object();
  out["first"] = spec.first;
  out["kind"] = "terms";
  out["last"] = spec.last ? json::Value(*spec.last) : json::Value(nullptr);
  out["rows"] = std::move(rows);
  return out;
}

}  // namespace

core::Result<json::Value> calculate(const Specification& specification, const Values& parameters,
                                    std::string_view operation, const json::Value& arguments,
                                    algebra::Budget& budget) {
  // Evaluation requires a validated specification, so this check must stay ahead of its
  // construction.
  LUMARO_CHECK(specification.validate());
  Work work(budget);
  Evaluation evaluation(specification, parameters, work);
  if (operation == "sequence_term") {
    const std::int64_t index = LUMARO_TRY(integer_argument(arguments, "index"));
    return cell(evaluation.term(index));
  }
  if (operation == "sequence_terms") {
    const std::int64_t from = LUMARO_TRY(integer_argument(arguments, "fromIndex"));
    const std::uint64_t count = LUMARO_TRY(count_argument(arguments));
    if (from < 0 || from > kMaxFirstIndex)
      return calc_fail("outside_domain", "Choose a nonnegative starting index up to 1,000,000,000.");
    if (count > kMaxWindowRows) return calc_fail("computation_limit", "A term window holds at most 256 rows.");
    return window(specification, evaluation, from, count);
  }
  if (operation == "sequence_sum") {
    const std::int64_t from = LUMARO_TRY(integer_argument(arguments, "from"));
    const std::uint64_t count = LUMARO_TRY(count_argument(arguments));
    json::Value out = json::Value::object();
    out["count"] = count;
    out["from"] = from;
    out["kind"] = "sum";
    // The start is not range-checked here: sum tests it against the domain, and a bad start shows
    // up as a failure cell in a successful record.
    out["value"] = cell(evaluation.sum(from, count));
    return out;
  }
  return calc_fail("unsupported_operation", "Choose a sequence operation.");
}

}  // namespace lumaro::sequences
