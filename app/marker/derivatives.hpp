// Derivative claims in the lines of one exercise.
//
// Before an exercise is marked, `derivative_lines` reads all of its lines once
// with the calculus engine: it learns the functions the problem and the lines
// give (f(x) = x² − 1), finds every line that claims a derivative (f'(x) = 2x,
// dy/dx = …, and a line that goes on from one of them with «= …»), judges each
// claim by the engine's own comparison, and writes out the lines whose
// derivatives the engine resolved without a claim (f'(2) = 4 → 4=4) so that
// the ordinary judges can read them. `DerivativeClaim::mark` turns a claim
// into its line's mark.
//
// Nothing here fails: an engine refusal becomes an unjudged claim with the
// engine's code, and a line the engine cannot read stays as it was.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/marker/records.hpp"
#include "core/json/json.hpp"

namespace lumaro::notation {
struct Notation;
}

namespace lumaro::service::marker {

namespace derivative_claim {
// The learner's derivative is the right one.
struct Right {
  bool operator==(const Right&) const = default;
};
// The learner's derivative differs from the right one. `slip` is the record
// {"kind", "right", "values": {"function", "right", "wrong"}}, present only
// when the engine names the slip; the witness carries what the comparison
// showed and the texts of the function and its right derivative.
struct Wrong {
  std::optional<json::Value> slip;
  Witness witness;
  bool operator==(const Wrong&) const = default;
};
// The claim could not be judged: "needs_context", or the engine's code
// ("derivative_unavailable", "computation_limit", …).
struct Unjudged {
  std::string code;
  bool operator==(const Unjudged&) const = default;
};
}  // namespace derivative_claim

// One derivative claim found on a line.
struct DerivativeClaim : std::variant<derivative_claim::Right, derivative_claim::Wrong, derivative_claim::Unjudged> {
  using Base = std::variant<derivative_claim::Right, derivative_claim::Wrong, derivative_claim::Unjudged>;
  using Base::Base;
  using Right = derivative_claim::Right;
  using Wrong = derivative_claim::Wrong;
  using Unjudged = derivative_claim::Unjudged;

  // The mark of the claim's line: "ok" or "wrong" with the derivative flag,
  // or unjudged with the claim's code and no flag.
  Mark mark() const;
};

struct DerivativeLines {
  // One line per line given, in order: unchanged, or with the text the engine
  // gave back once it resolved the line's derivatives.
  std::vector<LineIn> lines;
  // Line position -> the claim that line makes.
  std::map<std::size_t, DerivativeClaim> claims;
  // Lines that state a relation whose left side is a derivative without
  // making a claim (f'(2) = 4).
  std::set<std::size_t> stated;
};

// `practised` is the exercise's problem as the marker practises it; the
// definitions it states are known to every line.
DerivativeLines derivative_lines(const std::vector<LineIn>& lines, const std::optional<std::string>& practised,
                                 const notation::Notation& row);

}  // namespace lumaro::service::marker
