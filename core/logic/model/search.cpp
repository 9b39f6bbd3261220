/*
 * Evaluates an argument in a given interpretation, and searches small domains for one where the
 * premises hold and the goal fails. The search treats an interpretation as a row of digits:
 * radices fixes the range of each digit, candidate turns the row into a model, and advance steps
 * to the next row. Each candidate goes through evaluate_argument, the same path a caller's own
 * model takes. Sizes are tried in ascending order, so a countermodel found has the smallest domain
 * that admits one.
 */
#include "core/logic/model/search.hpp"

#include <utility>

#include "core/logic/model/evaluate.hpp"
#include "core/logic/syntax/validate.hpp"

namespace lumaro::logic::model {
namespace {

using syntax::Formula;
using syntax::Role;

// Takes the signature as already valid; both callers check it first, evaluate_argument by way of
// validate_model.
Status validate_argument(std::span<const Formula> premises, const std::optional<Formula>& goal,
                         std::span<const syntax::Symbol> signature) {
  const syntax::ParameterIds none;
  for (const Formula& premise : premises)
    if (auto st = syntax::validate_formula(premise, signature, none); !st) return st;
  if (goal)
    if (auto st = syntax::validate_formula(*goal, signature, none); !st) return st;
  return {};
}

// With k = 0 the result is 1, so a propositional letter gets one cell.
std::size_t cells_of(std::size_t n, std::size_t k) {
  std::size_t out = 1;
  for (std::size_t i = 0; i < k; ++i) out *= n;
  return out;
}

// The digit radices of size n, symbol by symbol in signature order.
std::vector<std::size_t> radices(std::span<const syntax::Symbol> signature, std::size_t n) {
  // A constant or free variable takes one digit, a function one digit per table cell, and a
  // predicate one yes-or-no digit per tuple. For n = 2, a constant, a unary function and a binary
  // predicate take 1 + 2 + 4 = 7 digits, all of radix 2.
  std::vector<std::size_t> out;
  for (const syntax::Symbol& s : signature) {
    if (s.role == Role::Constant || s.role == Role::FreeVariable)
      out.push_back(n);
    else
      out.insert(out.end(), cells_of(n, s.arity), s.role == Role::Function ? n : 2);
  }
  return out;
}

// Must consume digits in exactly the layout that radices produces; a change to one needs the same
// change in the other, or later symbols read their neighbours' digits.
Interpretation candidate(std::span<const syntax::Symbol> signature, std::size_t n,
                         const std::vector<std::size_t>& digits) {
  Interpretation m;
  for (std::size_t i = 0; i < n; ++i) m.domain.push_back("o" + std::to_string(i));
  std::size_t at = 0;
  for (const syntax::Symbol& s : signature) {
    if (s.role == Role::Constant) {
      m.constants[s.id] = digits[at++];
    } else if (s.role == Role::FreeVariable) {
      m.variables[s.id] = digits[at++];
    } else if (s.role == Role::Function) {
      const std::size_t cells = cells_of(n, s.arity);
      m.functions[s.id] = std::vector<std::size_t>(digits.begin() + static_cast<std::ptrdiff_t>(at),
                                                   digits.begin() + static_cast<std::ptrdiff_t>(at + cells));
      at += cells;
    } else {
      // The subscript creates the entry even if no tuple is added, and validate_model needs that:
      // it refuses a predicate without a key but accepts an empty extension.
      std::vector<Tuple>& extension = m.predicates[s.id];
      for (Tuple& tuple : tuples(n, s.arity))
        if (digits[at++] == 1) extension.push_back(std::move(tuple));
    }
  }
  return m;
}

// Adds one like an odometer; answers whether every digit went back to 0.
bool advance(std::vector<std::size_t>& digits, const std::vector<std::size_t>& radix) {
  // The last digit moves fastest. With radices 2 and 3, the row 0 2 carries to 1 0 and answers
  // false, while 1 2 wraps to 0 0 and answers true. An empty row answers true at once, so an empty
  // signature gives one candidate per size.
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (++digits[i] < radix[i]) return false;
    digits[i] = 0;
  }
  return true;
}

}  // namespace

const json::Record& ModelResult::json_record() {
  static const json::Field fields[] = {
      json::field<&ModelResult::kind>("kind"),
      json::field<&ModelResult::premises>("premises"),
      json::field<&ModelResult::goal>("goal", json::Presence::NullWhenAbsent),
      json::field<&ModelResult::countermodel>("countermodel"),
  };
  static const json::Record record{"ModelResult", fields, json::Unknown::Refuse, /*positional=*/false};
  return record;
}

const json::Record& SearchResult::json_record() {
  using json::Presence;
  static const json::Field fields[] = {
      json::field<&SearchResult::kind>("kind"),
      json::field<&SearchResult::completedSizes>("completedSizes"),
      json::field<&SearchResult::attemptedInterpretations>("attemptedInterpretations"),
      json::field<&SearchResult::nodeVisits>("nodeVisits"),
      json::field<&SearchResult::incompleteSize>("incompleteSize", Presence::NullWhenAbsent),
      json::field<&SearchResult::stopReason>("stopReason"),
      json::field<&SearchResult::model>("model", Presence::NullWhenAbsent),
      json::field<&SearchResult::evaluation>("evaluation", Presence::NullWhenAbsent),
  };
  static const json::Record record{"SearchResult", fields, json::Unknown::Refuse, /*positional=*/false};
  return record;
}

// Writes each p from 0 to n^k - 1 in base n, filling from the right, which yields lexicographic
// order. For n = 2 and k = 2, p = 2 gives the tuple (1, 0). With k = 0 there is one tuple, the
// empty one.
std::vector<Tuple> tuples(std::size_t n, std::size_t k) {
  std::vector<Tuple> out;
  const std::size_t count = cells_of(n, k);
  for (std::size_t p = 0; p < count; ++p) {
    Tuple t(k);
    std::size_t rest = p;
    for (std::size_t i = k; i-- > 0;) {
      t[i] = rest % n;
      rest /= n;
    }
    out.push_back(std::move(t));
  }
  return out;
}

Result<ModelResult> evaluate_argument(std::span<const Formula> premises, const std::optional<Formula>& goal,
                                      std::span<const syntax::Symbol> signature, const Interpretation& model,
                                      Budget& budget) {
  if (auto st = validate_model(signature, model); !st) return std::unexpected(std::move(st.error()));
  if (auto st = validate_argument(premises, goal, signature); !st) return std::unexpected(std::move(st.error()));
  ModelResult result;
  bool all = true;
  // The loop goes on after a false premise because the result lists a value for each one. Every
  // formula starts with an empty assignment, so no binding carries over.
  for (const Formula& premise : premises) {
    Assignment assignment;
    auto value = eval(premise, model, assignment, budget);
    if (!value) return std::unexpected(std::move(value.error()));
    result.premises.push_back(*value);
    all = all && *value;
  }
  if (goal) {
    Assignment assignment;
    auto value = eval(*goal, model, assignment, budget);
    if (!value) return std::unexpected(std::move(value.error()));
    result.goal = *value;
  }
  // With no goal this is false whatever the premises say. With no premises, all stays true and a
  // false goal is enough.
  result.countermodel = result.goal.has_value() && all && !*result.goal;
  return result;
}

// Invalid input comes back as an error, but once the search has begun, running out of budget or
// failing to evaluate is reported in the result through stopReason, along with the sizes completed
// so far. If every size is exhausted, stopReason keeps its initial value.
Result<SearchResult> find_countermodel(std::span<const Formula> premises, const std::optional<Formula>& goal,
                                       std::span<const syntax::Symbol> signature, Budget& budget) {
  if (auto st = syntax::validate_signature(signature); !st) return std::unexpected(std::move(st.error()));
  if (auto st = validate_argument(premises, goal, signature); !st) return std::unexpected(std::move(st.error()));
  SearchResult result;
  const auto stop = [&](std::string reason, std::size_t n) {
    result.stopReason = std::move(reason);
    result.incompleteSize = n;
  };
  for (std::size_t n = 1; n <= kMaxSearchSize; ++n) {
    const std::vector<std::size_t> radix = radices(signature, n);
    std::vector<std::size_t> digits(radix.size(), 0);
    // Catches a limit reached exactly as the previous size was completed, since the loop below
    // leaves through advance without testing it. The new size is then recorded as incomplete with
    // none of its candidates tried.
    if (result.attemptedInterpretations >= kMaxCandidates) {
      stop("interpretation_limit", n);
      break;
    }
    bool ended = false;
    for (;;) {
      // Charges for the candidate itself before it is built, in addition to what its evaluation
      // charges.
      if (auto st = budget.charge(); !st) {
        stop(st.error().code == "canceled" ? "canceled" : "limit_exceeded", n);
        ended = true;
        break;
      }
      Interpretation model = candidate(signature, n, digits);
      ++result.attemptedInterpretations;
      auto evaluation = evaluate_argument(premises, goal, signature, model, budget);
      if (!evaluation) {
        stop(evaluation.error().code, n);
        ended = true;
        break;
      }
      if (evaluation->countermodel) {
        result.stopReason = "countermodel";
        result.model = std::move(model);
        result.evaluation = std::move(*evaluation);
        ended = true;
        break;
      }
      // Advancing comes before the limit test so that a size whose last candidate is also the last
      // one permitted still counts as completed.
      if (advance(digits, radix)) {
        result.completedSizes.push_back(n);
        break;
      }
      if (result.attemptedInterpretations >= kMaxCandidates) {
        stop("interpretation_limit", n);
        ended = true;
        break;
      }
    }
    if (ended) break;
  }
  // Copies the budget's count as it stands, with nothing subtracted for visits counted before this
  // call.
  result.nodeVisits = budget.visits;
  return result;
}

}  // namespace lumaro::logic::model
