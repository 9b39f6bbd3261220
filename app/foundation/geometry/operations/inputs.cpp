/*
 * Reads expressions, domains and bounds from request JSON and writes the records that answer with
 * a function's value. A value request first looks for measured quantities in the input, the
 * function body and the bound values, then takes either the exact path, which spends the budget,
 * or the floating-point path, which counts its steps separately. Failures of the mathematics
 * become a status and diagnostic inside the record on both paths, while malformed requests are
 * returned as errors.
 */
#include "app/foundation/geometry/operations/inputs.hpp"

#include <cstdio>
#include <string>

#include "app/foundation/records/connected/records.hpp"
#include "core/functions/latex.hpp"
#include "core/functions/numerical.hpp"
#include "core/functions/parser.hpp"
#include "core/functions/validate.hpp"
#include "core/functions/evaluate.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::geometry::operations {
namespace {

namespace numerical = functions::expression::numerical;

constexpr std::array<double, 4> kDefaultBounds = {-6, 6, -4, 4};
constexpr std::string_view kApproximateNote =
    "Numerical value from measured inputs. Stored precision describes the inputs; no output error bound is "
    "established.";

// Codes without a word of their own fall to "unavailable"; the precise code is still kept in the
// record's diagnostic.
std::string_view status_word(std::string_view code) {
  if (code == "missing_input") return "missingInput";
  if (code == "undefined_expression") return "undefined";
  if (code == "outside_domain") return "outsideDomain";
  return "unavailable";
}

// These codes say the work was stopped, not that the function lacks a value, so writing them into
// a record would pass off an interruption as an answer.
bool ends_the_operation(std::string_view code) {
  return code == "computation_limit" || code == "expression_limit" || code == "canceled";
}

json::Value diagnostic(const MathError& error) {
  return json::to_value(model::AppError(error.code, error.message));
}

// The buffer covers every finite double: the largest has 309 digits before the point, which with
// sign, point, ten decimals and terminator makes 322 characters. For example, 0.5 gives
// 0.5000000000.
std::string fixed_ten(double value) {
  char text[400];
  std::snprintf(text, sizeof text, "%.10f", value);
  return text;
}

// Bound values count even when the function does not mention them, so one measured binding sends
// the request down the approximate path.
bool holds_measurement(const FunctionSpec& declaration, const Expr& input, const Bindings& values) {
  if (input.has_approximation() || declaration.body.has_approximation()) return true;
  for (const auto& [name, value] : values)
    if (value.has_approximation()) return true;
  return false;
}

app::Result<json::Value> exact_value(const FunctionSpec& declaration, const Expr& input, const Bindings& values,
                                     algebra::Budget& budget) {
  core::Result<Expr> value = declaration.value(input, values, budget);
  json::Value record = json::Value::object();
  record["input"] = display(input);
  if (value) {
    record["status"] = "exact";
    record["value"] = display(*value);
    return record;
  }
  // Tested before a status is written, so a stopped computation leaves as an error and the partly
  // filled record is discarded.
  if (ends_the_operation(value.error().code)) return std::unexpected(model::math_error(std::move(value.error())));
  record["status"] = status_word(value.error().code);
  record["diagnostic"] = diagnostic(value.error());
  return record;
}

// Every numerical step of one record shares `visits`.
core::Result<std::pair<double, double>> nominal_point(const FunctionSpec& declaration, const Expr& input,
                                                       const Bindings& values, std::uint64_t& visits) {
  numerical::Inputs bindings;
  // Each bound value is evaluated without inputs, so one binding cannot refer to another.
  for (const auto& [name, value] : values)
    bindings[name] = LUMARO_TRY(numerical::evaluate(value, numerical::no_inputs(), visits));
  // The input is evaluated before the argument is bound, so it sees only the caller's values. With
  // body x^2, input a+1 and a = 2, x becomes 3, is checked against the domain, is then bound as
  // the argument, and y is 9.
  const double x = LUMARO_TRY(numerical::evaluate(input, bindings, visits));
  if (!declaration.domain.contains_approximate_counted(visits, x))
    return std::unexpected(MathError{"outside_domain", "The nominal input is outside the declared domain."});
  // Assignment replaces a caller's value that has the same name as the argument, so the body sees
  // the point being evaluated.
  bindings[declaration.argument] = x;
  const double y = LUMARO_TRY(numerical::evaluate(declaration.body, bindings, visits));
  return std::pair{x, y};
}

// The numerical steps never receive the budget, so the zero charge after them is where this path
// consults it. It comes before the point's own failure is looked at, which lets a spent budget win
// over a record.
app::Result<json::Value> approximate_value(const FunctionSpec& declaration, const Expr& input, const Bindings& values,
                                           algebra::Budget& budget) {
  std::uint64_t visits = 0;
  core::Result<std::pair<double, double>> point = nominal_point(declaration, input, values, visits);
  // A cancelled or spent budget still ends the operation here.
  LUMARO_CHECK(engine(budget.charge(0)));
  const std::string latex = functions::expression::latex(input);
  json::Value record = json::Value::object();
  if (!point) {
    record["status"] = status_word(point.error().code);
    record["input"] = json::Value{{"latex", latex}};
    record["diagnostic"] = diagnostic(point.error());
    return record;
  }
  const auto [x, y] = *point;
  record["status"] = "approximate";
  // The input keeps its measured form next to the number used for it, so the stored precision
  // stays readable.
  record["input"] = json::Value{{"latex", latex}, {"approximation", x}, {"measurement", json::to_value(input)}};
  record["value"] = json::Value{{"latex", "\\approx " + fixed_ten(y)}, {"approximation", y}};
  record["diagnostic"] = json::Value{{"message", kApproximateNote}};
  return record;
}

}  // namespace

app::Result<Expr> expression_of(const json::Value& value) {
  if (value.is_string()) return engine(functions::parser::parse(value.get_ref<const std::string&>()));
  json::Result<Expr> read = json::from_value<Expr>(value);
  if (!read) return connected::invalid_data();
  return std::move(*read);
}

// Validation against the 128-node limit comes first, so an oversized expression is refused before
// evaluation spends any budget. Evaluation has no bindings, so the text has to stand on its own
// without named inputs.
app::Result<Expr> exact(const json::Value& value, algebra::Budget& budget) {
  const Expr expression = LUMARO_TRY(expression_of(value));
  LUMARO_CHECK(engine(functions::expression::validate(expression, kInputNodes)));
  if (expression.has_approximation()) return expression;
  return engine(functions::expression::evaluate(expression, {}, budget));
}

app::Result<RealDomain> real_domain(const json::Value& value, algebra::Budget& budget) {
  if (value.is_string()) return engine(RealDomain::parse(value.get_ref<const std::string&>(), budget));
  json::Result<RealDomain> read = json::from_value<RealDomain>(value);
  if (!read) return connected::invalid_data();
  LUMARO_CHECK(engine(read->validate(budget)));
  return std::move(*read);
}

// The default applies only when the key is absent or the payload is no object. A "bounds" of null,
// or an array of three numbers, is invalid_data and does not fall back to it.
app::Result<std::array<double, 4>> bounds(const json::Value& payload) {
  if (!payload.is_object()) return kDefaultBounds;
  const auto found = payload.find("bounds");
  if (found == payload.end()) return kDefaultBounds;
  if (!found->is_array() || found->size() != 4) return connected::invalid_data();
  std::array<double, 4> read{};
  for (std::size_t i = 0; i < 4; ++i) {
    const json::Value& number = (*found)[i];
    if (!number.is_number()) return connected::invalid_data();
    read[i] = number.get<double>();
  }
  return read;
}

app::Result<json::Value> checked(json::Value value) {
  if (!json::fits(value, kMaxResultBytes))
    return std::unexpected(model::AppError("result_limit", "This result exceeds the 256 KiB response limit."));
  return value;
}

// A failed numerical evaluation leaves "approximation" null and is not reported, because the exact
// form and its notation are still worth returning.
json::Value display(const Expr& expression) {
  std::uint64_t visits = 0;
  const core::Result<double> approximation = numerical::evaluate(expression, numerical::no_inputs(), visits);
  json::Value record = json::Value::object();
  record["approximation"] = approximation ? json::Value(*approximation) : json::Value(nullptr);
  record["approximationKind"] = "numerical-rendering";
  record["exact"] = json::to_value(expression);
  record["latex"] = functions::expression::latex(expression);
  return record;
}

// The exact path is reached only when no measurement was found, which is what entitles its record
// to the status "exact".
app::Result<json::Value> value_result(const FunctionSpec& declaration, const Expr& input, const Bindings& values,
                                      algebra::Budget& budget) {
  if (holds_measurement(declaration, input, values)) return approximate_value(declaration, input, values, budget);
  return exact_value(declaration, input, values, budget);
}

}  // namespace lumaro::foundation::geometry::operations
