/*
 * Runs one named operation and wraps its answer in an envelope. The public `operation` overloads
 * meet in `enveloped`, which reads the operation's name and hands over to `function_result` when
 * the payload has an "item", otherwise to `construction_result`. Both resolve their subject before
 * they look at the name, then return a plain JSON result. The envelope's status and result kind
 * are then read from that result's own fields, so the shapes built here and the tests in
 * `approximate_result` and `status_of` must change together. One budget is passed by reference
 * through the whole computation, and a failed step ends it with no envelope.
 */
#include "app/foundation/geometry/operations/operation.hpp"

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>

#include "app/foundation/records/connected/records.hpp"
#include "app/foundation/geometry/graph.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/operations/capture.hpp"
#include "app/foundation/geometry/operations/curves.hpp"
#include "app/foundation/geometry/operations/evaluation.hpp"
#include "app/foundation/geometry/operations/inputs.hpp"
#include "app/foundation/geometry/resolve.hpp"
#include "app/foundation/geometry/values.hpp"
#include "app/foundation/versions.hpp"
#include "core/functions/numerical.hpp"
#include "core/functions/properties.hpp"
#include "core/functions/sampling.hpp"
#include "core/functions/search.hpp"
#include "core/geometry/operations.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::geometry::operations {
namespace {

using connected::invalid_request;
using connected::member_or_null;
using lumaro::geometry::ObjectResult;

// The refusal in the "table" branch spells this number out in its text, so the two have to change
// together.
constexpr std::size_t kMaxTableRows = 32;

// False for a value that is no object, for a missing key and for a member that is not a string, so
// callers can probe a result of any shape without checking it first.
bool text_is(const json::Value& value, std::string_view key, std::string_view text) {
  if (!value.is_object()) return false;
  const auto found = value.find(key);
  return found != value.end() && found->is_string() && found->get_ref<const std::string&>() == text;
}

// Exact roots where they can be decided, else the bounded numerical search;
// exact values get their display records.
app::Result<json::Value> level_roots_of(const FunctionSpec& declaration, const Bindings& values,
                                        const json::Value& payload, algebra::Budget& budget) {
  const Expr level = LUMARO_TRY(exact(member_or_null(payload, "level"), budget));
  const RealDomain window = LUMARO_TRY(real_domain(member_or_null(payload, "window"), budget));
  // Kept as a `Result` instead of being unwrapped, because the error's code decides whether the
  // numerical search may follow.
  core::Result<json::Value> found = functions::properties::level_roots(declaration, values, level, window, budget);
  if (!found) {
    const std::string_view code = found.error().code;
    // These three codes say that the exact method could not decide, which is the one case the
    // search is for. Any other failure, such as a spent budget, goes back to the caller instead of
    // starting a second computation.
    if (code != "comparison_unavailable" && code != "membership_unavailable" && code != "roots_unavailable")
      return std::unexpected(model::math_error(std::move(found.error())));
    found = functions::search::search_roots(declaration, values, level, window, budget);
  }
  json::Value result = LUMARO_TRY(engine(std::move(found)));
  // Numerical candidates and piecewise sets go back as they are, without "formattedValues".
  if (!result.is_object() || text_is(result, "kind", "numericalCandidates") || text_is(result, "set", "piecewise"))
    return result;
  json::Value formatted = json::Value::array();
  const json::Value& listed = member_or_null(result, "values");
  if (listed.is_array()) {
    // An element that does not read as an expression is skipped, so positions in "formattedValues"
    // match those in "values" only while each element reads. If "values" is not an array, the
    // formatted list is still written, but empty.
    for (const json::Value& element : listed)
      if (json::Result<Expr> value = json::from_value<Expr>(element)) formatted.push_back(display(*value));
  }
  // Added after the loop because `listed` may refer into `result`, which this assignment changes.
  result["formattedValues"] = std::move(formatted);
  return result;
}

// The item is found and resolved before the name is compared, so a function that cannot be
// resolved reports that failure even under an unknown operation name. The branches share the
// resolved specification and its environment.
app::Result<json::Value> function_result(const Snapshot& snapshot, std::string_view name, const json::Value& payload,
                                         algebra::Budget& budget) {
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  const ResolvedFunction resolved = LUMARO_TRY(resolved_function(snapshot, *item, budget));
  const FunctionSpec& declaration = resolved.specification;
  const Bindings& values = resolved.environment;
  if (name == "plot") {
    const std::array<double, 4> view = LUMARO_TRY(bounds(payload));
    const functions::sampling::Plot plot = LUMARO_TRY(engine(functions::sampling::sample(
        declaration, values, functions::sampling::View{view[0], view[1], view[2], view[3]}, budget)));
    return json::to_value(plot);
  }
  // Both names run the same full analysis; "range" is not cut down to the range alone.
  if (name == "range" || name == "analyse")
    return json::to_value(LUMARO_TRY(engine(functions::properties::analyse(declaration, values, budget))));
  if (name == "evaluate") {
    const Expr input = LUMARO_TRY(exact(member_or_null(payload, "input"), budget));
    return value_result(declaration, input, values, budget);
  }
  if (name == "table") {
    const json::Value& rows = member_or_null(payload, "rows");
    if (!rows.is_array()) return invalid_request("Enter the table's exact inputs.");
    // Tested before the first row is computed: 32 rows pass, 33 are refused, and an empty array
    // gives an empty table.
    if (rows.size() > kMaxTableRows) return invalid_request("Use at most 32 table rows.");
    json::Value records = json::Value::array();
    // Rows keep the order of the request. The first row that cannot be read or evaluated fails the
    // whole table, so no partial table is returned.
    for (const json::Value& row : rows) {
      const Expr input = LUMARO_TRY(exact(row, budget));
      records.push_back(LUMARO_TRY(value_result(declaration, input, values, budget)));
    }
    return json::Value{{"rows", std::move(records)}};
  }
  if (name == "inverse") {
    // A missing or non-boolean flag counts as false.
    const json::Value& asked = member_or_null(payload, "ontoDeclaredCodomain");
    const bool onto = asked.is_boolean() && asked.get<bool>();
    const FunctionSpec inverse =
        LUMARO_TRY(engine(functions::properties::inverse(declaration, values, onto, budget)));
    return json::Value{{"notation", inverse.notation()}, {"specification", json::to_value(inverse)}};
  }
  if (name == "levelRoots") return level_roots_of(declaration, values, payload, budget);
  return invalid_request("Choose a function operation.");
}

// Builds the measure as an exact expression in both cases. Exact inputs give its display record;
// measured inputs give a floating-point number instead, since the expression then rests on
// approximate values. The figures are pointers into `results`, which the caller keeps alive during
// the call.
app::Result<json::Value> measured(const std::vector<ObjectResult>& results, bool approximate,
                                  const json::Value& payload, algebra::Budget& budget) {
  const lumaro::geometry::Figure* first = LUMARO_TRY(figure_of(results, LUMARO_TRY(value(payload, "objectId"))));
  const lumaro::geometry::Figure* second = nullptr;
  const json::Value& named = member_or_null(payload, "secondObjectId");
  // The second object is optional: anything but a string leaves the pointer null, and the core's
  // `measure` receives it that way.
  if (named.is_string()) second = LUMARO_TRY(figure_of(results, named.get_ref<const std::string&>()));
  const std::string_view selector = LUMARO_TRY(value(payload, "selector"));
  const Expr measure = LUMARO_TRY(engine(lumaro::geometry::operations::measure(*first, second, selector, budget)));
  if (!approximate) return display(measure);
  std::uint64_t visits = 0;
  const double number = LUMARO_TRY(engine(functions::expression::numerical::evaluate(
      measure, functions::expression::numerical::no_inputs(), visits)));
  // JSON has no infinity or NaN, so a number that is not finite is written as null. The
  // "approximate" status stays, and `approximate_result` later reads it.
  return json::Value{{"status", "approximate"},
                     {"approximation", std::isfinite(number) ? json::Value(number) : json::Value(nullptr)}};
}

app::Result<json::Value> intersected(const std::vector<ObjectResult>& results, bool approximate,
                                     const json::Value& payload, algebra::Budget& budget) {
  // Both figures are looked up before the exactness test, so an undefined figure is reported ahead
  // of the refusal for approximate inputs.
  const lumaro::geometry::Figure* first = LUMARO_TRY(figure_of(results, LUMARO_TRY(value(payload, "first"))));
  const lumaro::geometry::Figure* second = LUMARO_TRY(figure_of(results, LUMARO_TRY(value(payload, "second"))));
  if (approximate)
    return connected::refusal("approximate_inputs",
                              "Exact intersection relations require exact inputs. Inspect the numerical construction.");
  const json::Value& asked = member_or_null(payload, "branch");
  const std::string branch = asked.is_string() ? asked.get<std::string>() : std::string("lower");
  return json::to_value(LUMARO_TRY(engine(lumaro::geometry::operations::intersect(*first, *second, branch, budget))));
}

// Evaluates the construction before choosing the operation, because most branches need its
// results. The order is fixed by the data: objects, input values and function table feed the
// evaluation. It also means that "connections", which checks the snapshot's graph, fails when the
// evaluation fails.
app::Result<json::Value> construction_result(const Snapshot& snapshot, std::string_view name,
                                             const json::Value& payload, algebra::Budget& budget) {
  const Construction* found = LUMARO_TRY(construction(snapshot, payload));
  const std::vector<lumaro::geometry::Object> members = LUMARO_TRY(objects(snapshot, *found));
  const GroupValues inputs = LUMARO_TRY(values(snapshot, *found, budget));
  const FunctionTable functions = LUMARO_TRY(functions_for(snapshot, *found, budget));
  const ConstructionEvaluation evaluated = LUMARO_TRY(construction_evaluation(members, inputs, functions, budget));
  if (name == "measure") return measured(evaluated.results, evaluated.approximate, payload, budget);
  if (name == "intersect") return intersected(evaluated.results, evaluated.approximate, payload, budget);
  if (name == "connections") return check_graph(snapshot, budget);
  if (name == "evaluate" || name == "construction") {
    json::Value result = json::Value::object();
    result["evaluation"] = LUMARO_TRY(tag_evaluation(evaluated.results, evaluated.approximate));
    result["rendering"] = LUMARO_TRY(rendering(evaluated.results));
    result["curves"] = LUMARO_TRY(curves(snapshot, *found, payload, budget));
    // The envelope's status comes from this text: "exact" becomes "established", while
    // "approximate" stays and also sets the result kind.
    result["status"] = evaluated.approximate ? "approximate" : "exact";
    return result;
  }
  return invalid_request("Choose a construction operation.");
}

// Judges by the finished result, apart from "plot", which counts as approximate by name. One
// approximate row is enough for a table: rows with the statuses exact, exact, approximate make the
// whole answer approximate.
bool approximate_result(std::string_view name, const json::Value& result) {
  if (name == "plot" || text_is(result, "kind", "numericalCandidates") || text_is(result, "status", "approximate"))
    return true;
  const json::Value& rows = member_or_null(result, "rows");
  if (!rows.is_array()) return false;
  for (const json::Value& row : rows)
    if (text_is(row, "status", "approximate")) return true;
  return false;
}

// The order of the tests matters. Approximation wins; then a result with no status, or with
// "exact", is "established". Another text, say "undefined", is passed on unchanged, and a status
// that is not text, such as null, becomes "unavailable".
json::Value status_of(bool approximate, const json::Value& result) {
  if (approximate) return "approximate";
  const json::Value& status = member_or_null(result, "status");
  if (!result.is_object() || !result.contains("status") || text_is(result, "status", "exact")) return "established";
  if (status.is_string()) return status;
  return "unavailable";
}

// Drops the keys that name the subject, the operation and the request, leaving the operation's own
// options: a payload with "item", "operation" and "input" keeps just "input". A payload that is no
// object gives an empty object.
json::Value kept_arguments(const json::Value& payload) {
  json::Value arguments = payload.is_object() ? payload : json::Value::object();
  for (std::string_view key : {"item", "profile", "requestId", "operation", "notebookId", "constructionRef"})
    arguments.erase(std::string(key));
  return arguments;
}

}  // namespace

app::Result<const lumaro::geometry::Figure*> figure_of(const std::vector<ObjectResult>& results, std::string_view id) {
  for (const ObjectResult& result : results) {
    if (result.id != id) continue;
    // The first result with the id decides, so a later one with the same id is not tried. The
    // pointer returned below refers into `results` and is valid as long as that vector is neither
    // changed nor destroyed.
    if (!result.value) break;
    return &*result.value;
  }
  return connected::refusal("undefined_geometry", "This object has no defined figure at these inputs.");
}

app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget) {
  json::Value inputs = LUMARO_TRY(capture(snapshot, payload, budget));
  return operation(snapshot, payload, budget, std::move(inputs));
}

namespace {

// Shared body of the overloads. `inputs_size`, when given, must be the true length of the compact
// text of `inputs`, since the size decision relies on it.
app::Result<json::Value> enveloped(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget,
                                   json::Value inputs, std::optional<std::size_t> inputs_size) {
  const std::string name(LUMARO_TRY(value(payload, "operation")));
  const bool on_function = connected::present(payload, "item") != nullptr;
  json::Value result = on_function ? LUMARO_TRY(function_result(snapshot, name, payload, budget))
                                   : LUMARO_TRY(construction_result(snapshot, name, payload, budget));
  const bool approximate = approximate_result(name, result);
  json::Value envelope = json::Value::object();
  envelope["arguments"] = kept_arguments(payload);
  envelope["conditions"] = json::Value::array();
  envelope["family"] = on_function ? function_family() : geometry_family();
  // With the inputs' length known, the check counts the rest with "null"
  // (four bytes) in their place.
  envelope["inputs"] = inputs_size ? json::Value(nullptr) : std::move(inputs);
  envelope["operation"] = name;
  envelope["procedure"] = json::Value{{"id", name}, {"version", 1}};
  envelope["profile"] = json::Value{{"id", on_function ? "real-functions-v1" : "euclidean-plane-v1"}, {"version", 1}};
  envelope["resultKind"] = approximate ? "approximate" : "exact";
  envelope["status"] = status_of(approximate, result);
  // Moved in last, because the kind and the status above are still read from `result`.
  envelope["result"] = std::move(result);
  if (!inputs_size) return checked(std::move(envelope));
  // The text is e - 4 + n bytes long, with e counted with "null" in place and n the inputs'
  // length, so it fits when e is at most limit + 4 - n. With a limit of 100 and n = 40, e may be
  // 64: 60 bytes of the rest plus 40 of inputs. The first comparison must stay first: the sizes
  // are unsigned, and a larger n would wrap the subtraction round to a huge allowance.
  const bool fits = *inputs_size <= kMaxResultBytes + 4 && json::fits(envelope, kMaxResultBytes + 4 - *inputs_size);
  envelope["inputs"] = std::move(inputs);
  // An envelope that does not fit goes through `checked` with its real inputs, so it is answered
  // the same way as on the path without a known length.
  if (!fits) return checked(std::move(envelope));
  return envelope;
}

}  // namespace

app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget,
                                   json::Value inputs) {
  return enveloped(snapshot, payload, budget, std::move(inputs), std::nullopt);
}

app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget,
                                   json::Value inputs, std::size_t inputs_size) {
  return enveloped(snapshot, payload, budget, std::move(inputs), inputs_size);
}

}  // namespace lumaro::foundation::geometry::operations
