/*
 * Runs the geometry evaluator on a construction and turns its results into JSON for two uses. A
 * scan for measured quantities decides whether the evaluator sees the originals or copies reduced
 * to nominal values, and that decision travels with the results as a flag. The tagging step relies
 * on the flag to move figures out of the exact slot, while the rendering step ignores it and only
 * replaces expressions by numbers.
 */
#include "app/foundation/geometry/operations/evaluation.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "app/foundation/records/connected/records.hpp"
#include "app/foundation/geometry/operations/inputs.hpp"
#include "core/functions/numerical.hpp"
#include "core/geometry/evaluate.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::geometry::operations {
namespace {

using lumaro::geometry::Constructor;
using lumaro::geometry::Object;
using lumaro::geometry::ObjectResult;

// The constructor fields that hold expressions, in the order they are copied.
constexpr std::string_view kExpressionFields[] = {"x", "y", "radius", "angle", "input", "factor"};

// One measurement is enough to make the whole construction nominal. Values and functions count
// even when no object uses them, since their use is not looked at.
bool measured_anywhere(std::span<const Object> objects, const Bindings& values,
                       const lumaro::geometry::Functions& functions) {
  for (const auto& [name, value] : values)
    if (value.has_approximation()) return true;
  for (const Object& object : objects)
    for (const Expr* expression : object.constructor.expressions())
      if (expression->has_approximation()) return true;
  for (const auto& [name, declaration] : functions)
    if (declaration.body.has_approximation()) return true;
  return false;
}

// Going through JSON lets one loop serve every constructor by field name. A constructor expression
// under a name missing from kExpressionFields would be copied with its measurement intact, so that
// list has to grow with the constructors.
app::Result<Object> nominal_object(const Object& object) {
  json::Value written = json::to_value(object.constructor);
  for (std::string_view field : kExpressionFields) {
    const auto found = written.find(std::string(field));
    // A constructor has only some of these fields, and one of these names may hold something other
    // than an expression; both cases are passed over unchanged.
    if (found == written.end() || !found->is_object() || !found->contains("kind")) continue;
    json::Result<Expr> read = json::from_value<Expr>(*found);
    if (!read) return connected::invalid_data();
    *found = json::to_value(read->nominal());
  }
  // Reading the constructor back turns a rewritten form it does not accept into invalid_data
  // before the evaluator sees it.
  json::Result<Constructor> back = Constructor::read(written);
  if (!back) return connected::invalid_data();
  return Object{object.id, object.label, std::move(*back)};
}

app::Result<json::Value> results_array(const std::vector<ObjectResult>& results) {
  json::Value array = json::Value::array();
  for (const ObjectResult& result : results) array.push_back(json::to_value(result));
  return array;
}

}  // namespace

app::Result<ConstructionEvaluation> construction_evaluation(std::span<const Object> objects, const Bindings& values,
                                                            const lumaro::geometry::Functions& functions,
                                                            algebra::Budget& budget) {
  if (!measured_anywhere(objects, values, functions)) {
    std::vector<ObjectResult> results =
        LUMARO_TRY(engine(lumaro::geometry::evaluate(objects, values, functions, budget)));
    return ConstructionEvaluation{std::move(results), false};
  }
  // Values, function bodies and objects are all reduced before the single evaluate call; leaving
  // one of them out would let a measured quantity into it.
  Bindings nominal_values;
  for (const auto& [name, value] : values) nominal_values.emplace(name, value.nominal());
  lumaro::geometry::Functions nominal_functions;
  for (const auto& [name, declaration] : functions) {
    // Only the body is replaced, so the argument and domain stay as declared.
    FunctionSpec copy = declaration;
    copy.body = declaration.body.nominal();
    nominal_functions.emplace(name, std::move(copy));
  }
  std::vector<Object> nominal_objects;
  nominal_objects.reserve(objects.size());
  for (const Object& object : objects) nominal_objects.push_back(LUMARO_TRY(nominal_object(object)));
  std::vector<ObjectResult> results = LUMARO_TRY(
      engine(lumaro::geometry::evaluate(nominal_objects, nominal_values, nominal_functions, budget)));
  return ConstructionEvaluation{std::move(results), true};
}

// The flag must be the one returned together with these results. For example, an element with
// figure F and approximate true ends with "value" null, "nominalValue" F and "status"
// "approximate"; with false it is returned untouched.
app::Result<json::Value> tag_evaluation(const std::vector<ObjectResult>& results, bool approximate) {
  json::Value array = LUMARO_TRY(results_array(results));
  if (!approximate) return array;
  for (json::Value& element : array) {
    // The exchange takes the figure and leaves null behind in one step, so it never stands under
    // both keys.
    json::Value figure = std::exchange(element["value"], json::Value(nullptr));
    // An element without a figure already says why in its own status and diagnostic, which the
    // lines below would overwrite.
    if (figure.is_null()) continue;
    element["nominalValue"] = std::move(figure);
    element["status"] = "approximate";
    element["diagnostic"] = json::Value{
        {"code", "approximate_inputs"},
        {"message", "Nominal construction from measured inputs; exact relations are unavailable."}};
  }
  return array;
}

app::Result<json::Value> rendering(const std::vector<ObjectResult>& results) {
  return render::convert(LUMARO_TRY(results_array(results)));
}

namespace render {

// Recurses through objects and arrays and builds a new value, leaving its argument unchanged. An
// object whose "kind" is not an expression's falls through to the member-by-member copy, so
// expressions nested inside it are still converted.
json::Value convert(const json::Value& value) {
  if (value.is_object()) {
    if (value.contains("kind")) {
      if (json::Result<Expr> expression = json::from_value<Expr>(value)) {
        // The step counter starts afresh for each expression, so a long one does not use up the
        // allowance of the next.
        std::uint64_t visits = 0;
        const core::Result<double> number = functions::expression::numerical::evaluate(
            *expression, functions::expression::numerical::no_inputs(), visits);
        return number ? json::Value(*number) : json::Value(nullptr);
      }
    }
    json::Value copy = json::Value::object();
    for (const auto& [key, member] : value.items()) copy[key] = convert(member);
    return copy;
  }
  if (value.is_array()) {
    json::Value copy = json::Value::array();
    for (const json::Value& element : value) copy.push_back(convert(element));
    return copy;
  }
  return value;
}

}  // namespace render

}  // namespace lumaro::foundation::geometry::operations
