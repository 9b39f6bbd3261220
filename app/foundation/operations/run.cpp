// Running one operation of the scalar catalogue on one item version.
//
// `asked` first checks the request (the item version, its context, a
// registered operation id with version 1), then calculates the item once, with
// its assumptions checked, under the run's one work counter, and answers the
// operation result. A failed calculation is an answer ("unavailable" with the
// failure as "diagnostic"), never the run's error; only "check_identity" and
// "find_slip" look further, by the forms of the lines, after a failure that
// only means the calculation could not see the whole line.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/calculate.hpp"
#include "app/foundation/operations/operations.hpp"
#include "app/foundation/operations/common.hpp"
#include "app/foundation/operations/step_checks.hpp"
#include "app/foundation/typed.hpp"
#include "app/foundation/versions.hpp"
#include "core/interpret/interpret.hpp"

namespace lumaro::foundation::operations {
namespace {

using detail::engine;
using detail::invalid_request;
using detail::member;

// Answers both an unknown id and a version other than 1 in `asked`, and closes the dispatch in
// `calculated`.
constexpr std::string_view kUnregistered = "Choose a registered mathematical operation and version.";

// The ids accepted by name besides the catalogue's.
constexpr std::array<std::string_view, 3> kStepIds = {"find_slip", "name_step", "small_steps"};

// The catalogue's operation ids, read once: the embedded text never changes.
const std::vector<std::string>& catalogue_ids() {
  // A local static is initialised once even when several threads arrive together, and later calls
  // only hand back the reference. The ids are copied out as strings because the parsed catalogue
  // ends with the lambda.
  static const std::vector<std::string> ids = [] {
    std::vector<std::string> out;
    const json::Value catalogue = definitions();
    // `at` throws when "operations" or an "id" is missing, so a malformed catalogue is not read as
    // a shorter one.
    for (const json::Value& entry : catalogue.at("operations")) out.push_back(entry.at("id").get<std::string>());
    return out;
  }();
  return ids;
}

// The step ids are searched first, so a request for one of them does not load the catalogue.
bool registered(std::string_view id) {
  return std::ranges::find(kStepIds, id) != kStepIds.end() || std::ranges::find(catalogue_ids(), id) != catalogue_ids().end();
}

// A JSON integer may be held signed or unsigned depending on how it was made, so both are read in
// their own type. The number 1.0 and the text "1" are refused.
bool version_one(const json::Value& operation) {
  const json::Value& version = member(operation, "version");
  if (version.is_number_unsigned()) return version.get<std::uint64_t>() == 1;
  if (version.is_number_integer()) return version.get<std::int64_t>() == 1;
  return false;
}

// The arguments with the lines the learner typed (the line reached, the
// learner's own line, the term added to both sides) read as the engine reads
// them, in the notebook's notation.
json::Value typed_in(const json::Value& given, const notation::Notation& row) {
  // Works on a copy, so the caller's request keeps the text as it was typed. Arguments that are no
  // object pass through for the operation itself to refuse.
  json::Value arguments = given;
  if (!arguments.is_object()) return arguments;
  // A member that is not text stays as it is, and the operation that needs it reports the error.
  const auto read = [&](json::Value& text) {
    if (text.is_string()) text = typed_reading(text.get_ref<const std::string&>(), row);
  };
  // Asking `contains` first matters: indexing a missing key on a mutable object would add a null
  // member that the learner never sent.
  for (const char* key : {"conclusion", "student", "term"})
    if (arguments.contains(key)) read(arguments[key]);
  // A named rule carries its own arguments one level down, and its "term" is typed text like the
  // outer one. Each level is checked to be an object before it is indexed.
  if (arguments.contains("rule") && arguments["rule"].is_object()) {
    json::Value& rule = arguments["rule"];
    if (rule.contains("arguments") && rule["arguments"].is_object() && rule["arguments"].contains("term"))
      read(rule["arguments"]["term"]);
  }
  return arguments;
}

// The result starts out as a failure: "unavailable" with a null "result". A path that returns
// early therefore needs to add only its diagnostic, and success has to be written explicitly
// through `established` or by the check itself.
json::Value initial_result(std::string_view id, const Item& item, const Context& context) {
  json::Value result = json::Value::object();
  result["checkerVersion"] = 1;
  result["claim"] = id;
  result["contextVersionId"] = context.id;
  result["inputs"] = json::Value::array({json::to_value(item.reference())});
  result["operation"] = {{"id", id}, {"version", 1}};
  result["outcome"] = "unavailable";
  result["prerequisites"] = json::Value::array();
  result["profile"] = {{"id", "scalar-algebra-v1"}, {"version", 1}};
  result["result"] = nullptr;
  return result;
}

// A form of the main result turned into an expression result, or the
// "form_unavailable" answer when the domain has no such form.
app::Status form_operation(const Item& item, const scalar::ScalarResult& calculation,
                           const std::optional<std::string>& form, std::string_view form_word, json::Value& result) {
  // A missing form is an answer, not an error: the outcome keeps its initial "unavailable" and the
  // run succeeds.
  if (!form) {
    unavailable(result, "form_unavailable", "This form is unavailable for the selected item and domain.");
    return {};
  }
  // The meaning is read from the expanded form, while the text shown is the requested form. For
  // x^2 - 1 factored, the meaning comes from x^2 - 1 and the notation is (x - 1)(x + 1).
  json::Value value = LUMARO_TRY(expression_result(item.scope_id, calculation.result.forms.expanded, *form));
  value["form"] = form_word;
  established(result, "Equivalent form in the recorded domain", "polynomialIdentity", std::move(value));
  return {};
}

// Calculates a second item beside the one already calculated and puts both results side by side,
// without judging them itself. Both calculations draw on the same work counter.
app::Status compare(const Snapshot& snapshot, const Item& item, const Context& bare,
                    const scalar::ScalarResult& calculation, const json::Value& arguments, json::Value& result,
                    scalar::Budget& work) {
  // `item_for` looks for its reference under "item", as in a whole request, so "otherItem" is
  // wrapped under that key.
  json::Value payload = json::Value::object();
  payload["item"] = member(arguments, "otherItem");
  const Item* other = LUMARO_TRY(item_for(snapshot, payload));
  // The equal context is also what lets `bare` serve for the second item: it is the first item's
  // context, and the second calculation is given no other.
  if (other->context_version_id != item.context_version_id)
    return std::unexpected(invalid_request("Comparison requires the same recorded context."));
  scalar::ScalarResult second = LUMARO_TRY(calculate_with_budget(*other, bare, work));
  json::Value value = json::Value::object();
  value["first"] = calculation.json_value();
  value["second"] = second.json_value();
  established(result, "Comparison in the same context", "exactArithmetic", std::move(value));
  return {};
}

// Puts the candidate into the item and decides by the residual. For x^2 - 4 the value 2 leaves 0
// and is "established"; the value 3 leaves 5 and is "refuted". Both are decided outcomes, unlike
// "unavailable".
app::Status check_value(const scalar::ScalarResult& calculation, const json::Value& arguments, json::Value& result,
                        scalar::Budget& work) {
  const Rational candidate = LUMARO_TRY(detail::rational(member(arguments, "value")));
  json::Value checked = LUMARO_TRY(checked_value(calculation, candidate, work));
  // The numerator is compared as text, as the JSON holds it. This must be read before `checked` is
  // moved into the result below.
  const bool zero = checked.at("residual").at("numerator") == "0";
  result["claim"] = "The candidate satisfies the equation or is a zero of the expression";
  result["method"] = "exactArithmetic";
  result["result"] = std::move(checked);
  result["outcome"] = zero ? "established" : "refuted";
  return {};
}

// The work of every operation that calculates the item, once the calculation
// has succeeded.
app::Status calculated(const Snapshot& snapshot, const Item& item, const Context& bare, std::string_view id,
                       const scalar::ScalarResult& calculation, const json::Value& arguments, json::Value& result,
                       const notation::Notation& row, scalar::Budget& work) {
  // The forms used below belong to the main result; the solutions, the evaluation and the two
  // sides hang on `calculation` itself.
  const MathResult& main = calculation.result;
  if (id == "solve") {
    const scalar::ScalarItem scalar = LUMARO_TRY(item.scalar());
    if (!detail::is_equation(scalar)) return std::unexpected(invalid_request("Solve requires an equation."));
    established(result, "Complete solution set", "exactArithmetic", calculation.exact_solutions);
    // The checks of the solutions stand beside "result", not inside it, so `established` does not
    // write them.
    result["originalSideChecks"] = calculation.verification;
    return {};
  }
  if (id == "expand") {
    // The expanded form is not optional, unlike the factored and completed-square ones, so there
    // is no "form_unavailable" case here.
    json::Value value = LUMARO_TRY(expression_result(item.scope_id, main.forms.expanded, main.forms.expanded));
    value["form"] = "expand";
    established(result, "Expanded polynomial", "polynomialIdentity", std::move(value));
    return {};
  }
  if (id == "factor") return form_operation(item, calculation, main.forms.factored, "factor", result);
  if (id == "complete_square")
    return form_operation(item, calculation, main.forms.completed_square, "complete_square", result);
  if (id == "compare") return compare(snapshot, item, bare, calculation, arguments, result, work);
  if (id == "evaluate") {
    if (!calculation.evaluation) {
      // `unavailable` writes only the diagnostic, so this outcome survives the call and tells a
      // missing argument apart from a failed calculation.
      result["outcome"] = "prerequisiteMissing";
      unavailable(result, "needs_context", "Supply an evaluation argument.");
      return {};
    }
    json::Value value = {{"exact", json::to_value(*calculation.evaluation)}, {"kind", "scalar"}};
    established(result, "Exact value at the supplied argument", "exactArithmetic", std::move(value));
    return {};
  }
  if (id == "check_value") return check_value(calculation, arguments, result, work);
  if (id == "simplify_sides") {
    const scalar::ScalarItem scalar = LUMARO_TRY(item.scalar());
    if (!detail::is_equation(scalar)) return std::unexpected(invalid_request("Simplify sides requires an equation."));
    // Each side has its own optional result, so the main calculation can succeed while a side is
    // absent. Both must be present before they are dereferenced below.
    if (!calculation.left || !calculation.right) {
      unavailable(result, "degree_unavailable", "One original side exceeds the current polynomial view.");
      return {};
    }
    // The sides are expanded separately and joined again, with nothing moved across the sign: 2(x
    // + 1) = 3 + 1 becomes 2x + 2 = 4.
    json::Value value = {{"kind", "statement"},
                         {"notation", calculation.left->forms.expanded + " = " + calculation.right->forms.expanded}};
    established(result, "Equivalent equation with simplified sides", "polynomialIdentity", std::move(value));
    return {};
  }
  if (id == "add_both_sides" || id == "multiply_both_sides") {
    // A refusal by `transform` becomes the diagnostic of a successful run. Multiplying by 0, for
    // example, answers "prerequisite_missing" and leaves the outcome "unavailable".
    app::Result<json::Value> statement = transform(item, bare, calculation, id, arguments, work);
    if (!statement) {
      result["diagnostic"] = detail::error_value(statement.error());
      return {};
    }
    established(result, "Equivalent equation after applying the same operation to both sides", "ruleApplication",
                std::move(*statement));
    return {};
  }
  if (id == "check_identity") return check_conclusion(item, bare, calculation, arguments, result, work, row);
  if (id == "find_slip") return step_checks::find_slip(item, bare, calculation, arguments, result, row, work);
  // Takes no calculation, yet is reached only after the item's calculation has succeeded; when
  // that fails, `asked` returns first.
  if (id == "name_step") return step_checks::name_step(item, bare, arguments, result, work);
  // Every id that passed the request checks is handled above.
  return std::unexpected(invalid_request(kUnregistered));
}

}  // namespace

// Decides whether `asked` may go on to the line-form checks. With any other code the calculation's
// diagnostic is the final answer.
bool prerequisite_code(std::string_view code) {
  constexpr std::array<std::string_view, 7> kCodes = {"real_value",           "needs_context",
                                                      "root_unavailable",     "degree_unavailable",
                                                      "variable_denominator", "relation_unavailable",
                                                      "absolute_unavailable"};
  return std::ranges::find(kCodes, code) != kCodes.end();
}

// Overwrites the four members that describe a success and touches nothing else, so a diagnostic
// already in the result stays there.
void established(json::Value& result, std::string_view claim, std::string_view method, json::Value value) {
  result["outcome"] = "established";
  result["claim"] = claim;
  result["method"] = method;
  result["result"] = std::move(value);
}

// Leaves the outcome alone: it relies on `initial_result` having set "unavailable", or on the
// caller having chosen another one.
void unavailable(json::Value& result, std::string_view code, std::string_view message) {
  result["diagnostic"] = {{"code", code}, {"message", message}};
}

// `expression` supplies the meaning and `form` the text to show. The two are not compared here, so
// the caller must pass texts that mean the same.
app::Result<json::Value> expression_result(std::string_view scope_id, std::string_view expression,
                                           std::string_view form) {
  scalar::Interpretation read = LUMARO_TRY(engine(scalar::interpret(expression, scope_id)));
  json::Value value = json::Value::object();
  value["kind"] = "expression";
  value["meaning"] = scalar_meaning(read);
  value["notation"] = form;
  return value;
}

// Walks the whole answer and rewrites in place each text stored under the key "notation", at any
// depth. It does not mark what it has converted, so it should run once, after the answer is
// complete.
void written_in(json::Value& value, const notation::Notation& row) {
  if (value.is_array()) {
    for (json::Value& element : value) written_in(element, row);
    return;
  }
  if (!value.is_object()) return;
  for (auto& [key, member_value] : value.items()) {
    if (key == "notation" && member_value.is_string())
      member_value = row.latex(member_value.get_ref<const std::string&>());
    else
      written_in(member_value, row);
  }
}

app::Result<json::Value> asked(const Snapshot& snapshot, const json::Value& request, const notation::Notation& row,
                               scalar::Budget::Flag cancel) {
  const Item* item = LUMARO_TRY(item_for(snapshot, request));
  // The qualification is needed: the variable being declared already hides the function of the
  // same name in its own initialiser.
  const Context* context = LUMARO_TRY(foundation::context(snapshot, *item));
  const json::Value& operation = member(request, "operation");
  const std::string id(LUMARO_TRY(value(operation, "id")));
  // Refused before any work is spent, and as an error of the run rather than an "unavailable"
  // answer.
  if (!version_one(operation) || !registered(id)) return std::unexpected(invalid_request(kUnregistered));
  const json::Value arguments = typed_in(member(request, "arguments"), row);

  json::Value result = initial_result(id, *item, *context);
  // The counter is made once and passed by reference to every later step, so a second item or a
  // form check adds to the same count and sees the same cancel flag.
  scalar::Budget work(std::move(cancel));

  // Answered before the calculation, so an item that cannot be calculated can still be explained,
  // provided it has a scalar meaning.
  if (id == "explain") {
    const scalar::ScalarItem scalar = LUMARO_TRY(item->scalar());
    json::Value value = json::Value::object();
    value["context"] = context->to_value();
    value["item"] = item->to_value();
    value["notation"] = scalar.latex();
    established(result, "Recorded meaning and context", "structuralInspection", std::move(value));
    return result;
  }
  // Also ahead of the calculation, and with the full context, assumptions included, where the
  // later operations get `bare`.
  if (id == "small_steps") {
    LUMARO_CHECK(step_checks::small_steps(*item, *context, arguments, result, row, work));
    return result;
  }

  app::Result<scalar::ScalarResult> calculation =
      calculate_with_assumptions(*item, *context, snapshot.items, work);
  // The context without its assumptions, which the calculation has checked;
  // copied only when there are some to leave out.
  std::optional<Context> stripped;
  if (!context->assumptions.empty()) {
    stripped = *context;
    stripped->assumptions.clear();
  }
  // Refers either to the local copy or to the context found for the item. `stripped` is declared
  // at function level so that the reference holds through the calls below.
  const Context& bare = stripped ? *stripped : *context;
  if (!calculation) {
    // Written before the form checks, so that the reason for the failure remains when they decide
    // nothing.
    result["diagnostic"] = detail::error_value(calculation.error());
    if (prerequisite_code(calculation.error().code)) {
      // Only an error matters here; whether the check decided is not looked at, because `result`
      // already holds the answer in either case.
      if (id == "check_identity") LUMARO_CHECK(step_checks::by_forms(*item, bare, arguments, result, row, work));
      if (id == "find_slip") LUMARO_CHECK(step_checks::find_slip_by_forms(*item, bare, arguments, result, row, work));
    }
    return result;
  }
  LUMARO_CHECK(calculated(snapshot, *item, bare, id, *calculation, arguments, result, row, work));
  return result;
}

// Passes no cancel flag, and converts the notation only at the end, since `asked` answers in the
// engine's own notation.
app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& request) {
  const notation::Notation& row = notation::Notation::of(snapshot.notation);
  json::Value answer = LUMARO_TRY(asked(snapshot, request, row));
  written_in(answer, row);
  return answer;
}

}  // namespace lumaro::foundation::operations
