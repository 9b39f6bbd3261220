// The scalar operations of the profile "scalar-algebra-v1": the catalogue, the
// running of one operation on one item of the document, and the checks of a
// learner's concluded line.
//
// The catalogue is a JSON document the program carries
// (operations/scalar-algebra-v1.json, embedded byte for byte); it is the record
// of which operation ids exist. `asked` runs one of them on the item version a
// request names, in the item's own context, and answers an operation result:
// what was claimed, by which method, with what outcome ("established",
// "refuted", "unavailable", "prerequisiteMissing") and with which result value.
// A check that cannot decide is an answer ("unavailable" with a "diagnostic"),
// not a failure; an AppError means a malformed request or record, an unreadable
// premise or an engine failure.
//
// One run of `asked` has one scalar work counter (16,384 units) shared by every
// calculation and check it makes. A run started with a cancel flag stops at the
// next charge once the flag is raised ("canceled").
//
// Everything here is pure: the Snapshot is read, never changed, nothing is
// stored, and any number of runs may go on at once on different threads.
// Objects built here are key-sorted maps (json::Value).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/foundation/context.hpp"
#include "app/foundation/item.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"
#include "core/notation/notation.hpp"
#include "core/numbers/rational.hpp"
#include "core/scalar/budget.hpp"
#include "core/compute/result.hpp"

namespace lumaro::foundation::operations {

// ---- the catalogue (operations/catalogue.cpp) ----

// The embedded catalogue text, exactly as carried.
std::string_view definitions_text();
// The catalogue as a JSON value, read afresh from the text on every call.
json::Value definitions();

// Which catalogue operations can run now on `item` in `context` (null: the
// item has no context) and, for the others, why. Never fails: every problem is
// a status and a reason inside the answer.
json::Value capabilities(const Item& item, const Context* context);

// "needsContext", "limitExceeded" or "unavailable" for an error code.
std::string_view status_word(std::string_view code);

// ---- running an operation (operations/run.cpp) ----

// The notation row of the snapshot's notebook, `asked`, then `written_in`.
app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& request);

// Checks the request and runs the operation; the answer is in the content
// notation. With a `cancel` flag every charge of the run's counter fails with
// "canceled" once the flag is raised.
app::Result<json::Value> asked(const Snapshot& snapshot, const json::Value& request, const notation::Notation& row,
                               scalar::Budget::Flag cancel = nullptr);

// Rewrites every "notation" member whose value is a text, at any depth, into
// the row's notation. Nothing else changes.
void written_in(json::Value& value, const notation::Notation& row);

// Sets "outcome" "established", "claim", "method" and "result".
void established(json::Value& result, std::string_view claim, std::string_view method, json::Value value);
// Sets "diagnostic" {"code", "message"}; the outcome stays as it is.
void unavailable(json::Value& result, std::string_view code, std::string_view message);

// {"kind": "expression", "meaning": the meaning of `expression` read in the
// scope, "notation": `form`}.
app::Result<json::Value> expression_result(std::string_view scope_id, std::string_view expression,
                                           std::string_view form);

// The failure codes of a calculation after which "check_identity" and
// "find_slip" still try to decide by the forms of the lines.
bool prerequisite_code(std::string_view code);

// ---- the same operation on both sides (operations/transform.cpp) ----

// Adds the argument "term" to both sides ("add_both_sides", or any id other
// than "multiply_both_sides") or multiplies both by the nonzero rational
// "value", calculates the new equation in `context` and accepts it only when it
// is a nonzero constant multiple of the given one. Answers the statement value
// {"kind": "statement", "left", "notation", "payload", "right"}.
app::Result<json::Value> transform(const Item& item, const Context& context, const scalar::ScalarResult& item_result,
                                   std::string_view operation_id, const json::Value& arguments,
                                   scalar::Budget& work);

// ---- checking a concluded line (operations/conclusion.cpp) ----

// The operation "check_identity": whether the concluded line (a statement text
// or a structured value, expression or solution set) stands in the stated
// relation to the premise, whose calculation is `premise`.
app::Status check_conclusion(const Item& item, const Context& context, const scalar::ScalarResult& premise,
                             const json::Value& arguments, json::Value& result, scalar::Budget& work,
                             const notation::Notation& row);

// {"argument", "left", "residual", "right", "targetSymbolId"}: the premise's
// polynomial form (and its sides) at `candidate`.
app::Result<json::Value> checked_value(const scalar::ScalarResult& premise, const Rational& candidate,
                                       scalar::Budget& work);

// The values of the two sides of a calculated relation in which neither side
// holds the letter (a line of numbers, such as 4 + 6 = 11), left then right;
// none for any other line.
std::optional<std::pair<Rational, Rational>> sides_of_numbers(const scalar::ScalarResult& line);

// Whether two calculated lines mean the same: equal polynomial forms for two
// expressions, proportional equations or equal exact solution sets for two
// equations; never for an equation against an expression. Two equations of
// numbers mean the same when both hold, or when they give each side the same
// value, never because both fail.
app::Result<bool> same_meaning(const scalar::ScalarResult& premise, const scalar::ScalarResult& conclusion,
                               bool premise_equation, bool conclusion_equation, scalar::Budget& work);

// Whether the polynomial forms of two calculated equations are nonzero constant
// multiples of each other (so they have the same solutions in every domain).
app::Result<bool> equivalent(const scalar::ScalarResult& first, const scalar::ScalarResult& second,
                             scalar::Budget& work);

// The compact JSON texts of the "exact" members of the entries of `set`'s
// "values" ("null" for an entry without one), sorted and without repeats; none
// when "values" is not a list.
std::optional<std::vector<std::string>> solution_values(const json::Value& set);

}  // namespace lumaro::foundation::operations
