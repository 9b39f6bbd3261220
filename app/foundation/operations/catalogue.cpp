// The catalogue of the profile "scalar-algebra-v1" and the capability answer.
//
// The catalogue text is carried byte for byte (scalar-algebra-v1.json, embedded
// at build time) and parsed on every use: it is small and the calculation of
// the item dominates every caller's cost. A text that did not parse would be a
// defect of the build, never the caller's failure.
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/foundation/calculate.hpp"
#include "app/foundation/operations/operations.hpp"
#include "app/foundation/operations/common.hpp"

namespace lumaro::foundation::operations {

std::string_view embedded_catalogue();

namespace {

using model::AppError;

// Holds one reason at most, since reason_for stops at the first obstacle; an empty list goes with
// "ready".
json::Value reasons_of(const std::optional<AppError>& reason) {
  json::Value list = json::Value::array();
  if (reason) list.push_back(detail::error_value(*reason));
  return list;
}

// An item that cannot be read as a scalar counts as no equation, and its reading error is dropped
// here.
bool is_equation(const Item& item) {
  app::Result<scalar::ScalarItem> scalar = item.scalar();
  return scalar && detail::is_equation(*scalar);
}

// Why the operation `id` cannot run now, or none.
std::optional<AppError> reason_for(std::string_view id, const Item& item, const Context* context,
                                   const app::Result<scalar::ScalarResult>& calculation, bool equation) {
  // Carries the calculation's error as a plain optional, so each branch decides whether that
  // failure matters and in which order it is reported.
  const std::optional<AppError> failed =
      calculation ? std::nullopt : std::optional<AppError>(calculation.error());
  if (id == "solve" || id == "simplify_sides" || id == "add_both_sides" || id == "multiply_both_sides") {
    // Tested before the calculation's failure: an expression without a context reports
    // "equation_required", not "interpretation_needed".
    if (!equation) return AppError("equation_required", "This operation requires an equation.");
    return failed;
  }
  if (id == "factor") {
    if (failed) return failed;
    if (!calculation->result.forms.factored)
      return AppError("form_unavailable", "This factor form is unavailable in the selected domain.");
    return std::nullopt;
  }
  if (id == "complete_square") {
    if (failed) return failed;
    // The degree is optional; comparing it with an engaged 2 lets a missing degree fall through to
    // "quadratic_required" like any other degree.
    if (calculation->result.degree == std::optional<std::uint8_t>(2)) return std::nullopt;
    return AppError("quadratic_required", "Completing the square requires a quadratic.");
  }
  if (id == "explain") {
    // A recorded meaning is enough, so this operation can be ready while the whole answer carries
    // a diagnostic.
    if (item.meaning) return std::nullopt;
    return failed;
  }
  if (id == "evaluate") {
    // With a context but no argument, this reason comes ahead of any calculation error. With no
    // context, the calculation's own failure is reported below.
    if (context != nullptr && !context->evaluation_argument)
      return AppError("needs_context", "Supply an evaluation argument.");
    return failed;
  }
  return failed;
}

}  // namespace

std::string_view definitions_text() { return embedded_catalogue(); }

json::Value definitions() {
  json::Result<json::Value> read = json::parse(definitions_text());
  if (!read) throw std::logic_error("checked-in scalar definitions");
  return std::move(*read);
}

// Codes without a word of their own, such as "equation_required", become "unavailable". The same
// mapping serves the single operations and the whole answer.
std::string_view status_word(std::string_view code) {
  if (code == "needs_context") return "needsContext";
  if (code == "computation_limit" || code == "syntax_limit") return "limitExceeded";
  return "unavailable";
}

json::Value capabilities(const Item& item, const Context* context) {
  // Starts out as a failure, which stands when there is no context; the operations and the final
  // diagnostic then report it without a separate case.
  app::Result<scalar::ScalarResult> calculation =
      std::unexpected(AppError("interpretation_needed", "Interpret this item to calculate with it."));
  if (context != nullptr) {
    // One calculation on a fresh budget serves the whole catalogue; the operations are judged from
    // its result and are not run.
    scalar::Budget work;
    calculation = calculate_with_budget(item, *context, work);
  }
  const bool equation = is_equation(item);

  json::Value operations = json::Value::array();
  const json::Value catalogue = definitions();
  for (const json::Value& record : catalogue.at("operations")) {
    // Refers into the local catalogue, which must therefore outlive the loop.
    const std::string& id = record.at("id").get_ref<const std::string&>();
    const std::optional<AppError> reason = reason_for(id, item, context, calculation, equation);
    json::Value entry = json::Value::object();
    entry["operation"] = {{"id", id}, {"version", 1}};
    entry["prerequisites"] = detail::member(record, "requires");
    entry["reasons"] = reasons_of(reason);
    entry["status"] = reason ? status_word(reason->code) : "ready";
    operations.push_back(std::move(entry));
  }

  json::Value answer = json::Value::object();
  answer["operations"] = std::move(operations);
  // The overall status follows the calculation alone, whatever the single operations say.
  // "profile" is present only on success, while "result" and "diagnostic" are present in both
  // cases, one of them null.
  if (calculation) {
    answer["availableViews"] = {"graph", "forms", "solutions", "working"};
    answer["diagnostic"] = nullptr;
    answer["profile"] = {{"id", "scalar-algebra-v1"}, {"version", 1}};
    answer["result"] = calculation->json_value();
    answer["status"] = "ready";
  } else {
    answer["availableViews"] = {"notation", "working"};
    answer["diagnostic"] = detail::error_value(calculation.error());
    answer["result"] = nullptr;
    answer["status"] = status_word(calculation.error().code);
  }
  return answer;
}

}  // namespace lumaro::foundation::operations
