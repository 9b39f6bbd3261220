// Checking a working step by the forms of its two lines, where plain
// calculation of the premise cannot decide.
//
// `by_forms` reads the step's arguments and weighs the conclusion against the
// premise in one of five relations:
//   "equivalent" (also when absent): the same solution set, or the same value,
//       in the premise's context (forms.cpp);
//   "on": the premise line holds at the point the conclusion fixes;
//   "through": the conclusion line holds at the point the premise fixes;
//   "implies": the conclusion holds at the one solution of the premise's
//       system of two linear equations (points.cpp);
//   "graph": the premise line or curve in x and y is the graph of the
//       conclusion's equation (line_graphs.cpp).
// A point is written as a system: two equations joined by "and" with one
// common solution.
//
// The check writes into the operation result it is given: "established" or
// "refuted" (with a counterexample witness) and answers true, or leaves the
// outcome as it was, perhaps with a "diagnostic" naming why, and answers false.
// An AppError means an unreadable premise, a malformed given value or a failed
// engine step (an exhausted budget among them).
//
// Every call makes one engine budget of its own, with the usual deadline two
// seconds after its creation on `clock`, and stops when the run's work
// counter is cancelled.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/foundation/context.hpp"
#include "app/foundation/item.hpp"
#include "app/model/error.hpp"
#include "core/budget/budget.hpp"
#include "core/lines/lines.hpp"
#include "core/support/clock.hpp"
#include "core/json/json.hpp"
#include "core/notation/notation.hpp"
#include "core/numbers/rational.hpp"
#include "core/scalar/budget.hpp"
#include "core/interpret/interpret.hpp"
#include "core/scalar/item.hpp"

namespace lumaro::foundation::operations {

// The check of a step by forms; true when it wrote an outcome.
app::Result<bool> by_forms(const Item& item, const Context& context, const json::Value& arguments,
                           json::Value& result, const notation::Notation& row, scalar::Budget& work,
                           const std::shared_ptr<const core::MonotonicClock>& clock);
// The same on the process's steady clock (the wired step check).
app::Result<bool> by_forms(const Item& item, const Context& context, const json::Value& arguments,
                           json::Value& result, const notation::Notation& row, scalar::Budget& work);

// {"left", "right", "defined", "notation"?, and when "holds" is known "holds",
// "relations", "joiner"?}, absent values as null.
json::Value sides_json(const algebra::lines::Sides& sides);

// Whether the result already carries a reason that should stand: a non-null
// "diagnostic" whose code is anything but "relation_unavailable".
bool reason_stands(const json::Value& result);

// The item with every symbol of `givens` replaced by its value, in an
// expression or in both sides of a relation; other items unchanged.
scalar::ScalarItem with_givens(const scalar::ScalarItem& item, const algebra::lines::Values& givens);

// The y of the line above x = `x` (for a relation affine in y), or none.
app::Result<std::optional<Rational>> y_on(const scalar::ScalarItem& line, const std::string& x_id, const Rational& x,
                                          const std::string& y_id, algebra::Budget& budget);

namespace forms {

// One call of the check: its inputs and the clock of its budget.
struct Call {
  const Item& item;
  const Context& context;
  const json::Value& arguments;
  json::Value& result;
  const notation::Notation& row;
  scalar::Budget& work;
  const std::shared_ptr<const core::MonotonicClock>& clock;
};

// The relation checks, reached after the entry's own tests.
app::Result<bool> equivalent(const Call& call, std::string_view conclusion);
app::Result<bool> on(const Call& call, std::string_view conclusion);
app::Result<bool> through(const Call& call, std::string_view conclusion);
app::Result<bool> implies(const Call& call, std::string_view conclusion);
app::Result<bool> graph(const Call& call, std::string_view conclusion);

// The shared steps.

// A fresh engine budget on the call's clock that stops when the run's work
// counter is cancelled.
algebra::Budget budget(const Call& call);
// The conclusion read in the premise's scope; on a failure the error stands as
// the result's "diagnostic" and the answer is none.
std::optional<scalar::Interpretation> conclusion(const Call& call, std::string_view text,
                                                 algebra::Budget* budget = nullptr);
// Writes the diagnostic {code, message}; answers false (not decided).
bool undecided(const Call& call, std::string_view code, std::string_view message);
// "established" with the claim and method and a null result; answers true.
bool establish(const Call& call, std::string_view claim, std::string_view method);
// "refuted" with the claim, method and witness; answers true.
bool refute(const Call& call, std::string_view claim, std::string_view method, json::Value witness);
// The counterexample witness at `values`; `flag` names the form that refuted
// the claim ("point", "through", "system", "graph"), empty for none.
json::Value counterexample(const std::vector<std::pair<std::string, Rational>>& values,
                           const algebra::lines::Sides& premise, const algebra::lines::Sides& conclusion,
                           std::string_view flag = {});
// The counterexample witness at `values`, with both lines' sides evaluated there.
app::Result<json::Value> counterexample_at(const algebra::lines::Values& values, const scalar::ScalarItem& premise,
                                           const scalar::ScalarItem& conclusion, std::string_view flag,
                                           algebra::Budget& budget);
// The symbol ids of all the item's expressions.
std::set<std::string> letters(const scalar::ScalarItem& item);

// Two equations of numbers weighed side by side: each line's sides, whether
// the two state the same (both hold, or each side keeps its value; two false
// ones are not alike merely because neither has a solution), and whether each
// side has the other line's value of the other side. None when either line
// holds a letter, is no equation or has a side without an exact value.
struct Numbers {
  algebra::lines::Sides first;
  algebra::lines::Sides second;
  bool same = false;
  bool swapped = false;
};
std::optional<Numbers> numbers_compared(const scalar::ScalarItem& first, const scalar::ScalarItem& second,
                                        algebra::Budget& budget);

}  // namespace forms

}  // namespace lumaro::foundation::operations
