/*
 * Runs one analysis on a captured item and wraps the outcome as a record. The request is matched
 * to its item, context and dataset version before the rows are read. From then on a copy of it
 * does the work: a membership selection may replace its recipe, and that same copy is checked,
 * computed, captured and finally stored as the record's arguments. The membership rerun and the
 * analysis itself spend from the one budget the caller passes in.
 */
#include "app/foundation/data/operation.hpp"

#include <string>
#include <utility>

#include "app/foundation/data/capture.hpp"
#include "app/foundation/data/common.hpp"
#include "app/foundation/data/comparison.hpp"
#include "app/foundation/data/membership.hpp"
#include "app/foundation/data/read.hpp"
#include "app/foundation/data/review.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/foundation/versions.hpp"
#include "core/data/operations/calculate.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::data {
namespace {

// The refusal in operation spells this limit out as 256 KiB, so the two have to change together.
constexpr std::size_t kMaxRecord = kMaxRecordBytes;

// No recipe, or a recipe without a filter, passes: there is no row selection to check against the
// version.
app::Status check_filter(const json::Value* recipe, const DataVersion& version) {
  if (recipe == nullptr) return {};
  const json::Value* filter = json::member(*recipe, "filter");
  return filter != nullptr ? validate_row_filter(*filter, version) : app::Status{};
}

// A claim about one figure of a model-data comparison.
bool compares_a_model(const json::Value& request) {
  // A missing claim or an operation that is not text gives false, and the claim then goes to the
  // engine like any other.
  const json::Value* claim = json::member(request, "claim");
  const std::string* operation = claim != nullptr ? json::text_member(*claim, "operation") : nullptr;
  return operation != nullptr && *operation == "data_model_comparison";
}

// The captured view of the probability item a comparison reads.
app::Result<json::Value> model_view(const Snapshot& snapshot, const json::Value& request) {
  // A missing model or item is handed on as a null item rather than refused here.
  const json::Value* model = json::member(request, "model");
  const json::Value* item = model != nullptr ? json::member(*model, "item") : nullptr;
  return probability::capture(snapshot, json::Value{{"item", item != nullptr ? *item : json::Value()}});
}

}  // namespace

app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& request, algebra::Budget& budget) {
  const Item* item = LUMARO_TRY(item_for(snapshot, request));
  if (item->interpretation_diagnostic) return std::unexpected(*item->interpretation_diagnostic);
  const DataContext* held = LUMARO_TRY(data::context(snapshot, *item));
  const lumaro::data::Specification checked = LUMARO_TRY(specification(*item));
  // Both ids are optional, but one that is present must be a string equal to the held id. A number
  // is refused just like a wrong id.
  if (const json::Value* id = json::member(request, "contextId");
      id != nullptr && !(id->is_string() && id->get_ref<const std::string&>() == held->id))
    return std::unexpected(invalid_request("Choose the captured context."));
  if (const json::Value* id = json::member(request, "datasetVersionId");
      id != nullptr && !(id->is_string() && id->get_ref<const std::string&>() == held->dataset_version_id))
    return std::unexpected(invalid_request("Use the captured dataset version."));
  const std::vector<lumaro::data::Row> table = LUMARO_TRY(rows(snapshot, *held));
  // A membership request lists the rows behind one element of a result: its
  // recipe is the one that element stands for.
  json::Value copy = request;
  // A membership that is not an object is ignored and the request's own recipe stands. The copy
  // keeps its membership member, so the record shows both the selection and the recipe it led to.
  if (const std::string* asked = json::text_member(request, "operation"); asked != nullptr && *asked == "data_rows")
    if (const json::Value* membership = json::member(request, "membership"); membership != nullptr && membership->is_object())
      copy["recipe"] = LUMARO_TRY(membership::recipe(snapshot, request, budget));
  // An owned string, because the copy is moved into the record before the name is written there.
  const std::string name(LUMARO_TRY(value(copy, "operation")));
  if (!json::equal(held->profile, profile()))
    return std::unexpected(invalid_request("This Data context requires a compatible profile."));
  if (name == "check_data_claim") {
    // A claim carries its analysis inside itself, so its filter sits in claim.arguments.recipe,
    // where the top-level check below does not look.
    const DataVersion* dataset = LUMARO_TRY(version(snapshot, *held));
    const json::Value* claim = json::member(copy, "claim");
    const json::Value* arguments = claim != nullptr ? json::member(*claim, "arguments") : nullptr;
    LUMARO_CHECK(check_filter(arguments != nullptr ? json::member(*arguments, "recipe") : nullptr, *dataset));
  }
  {
    const DataVersion* dataset = LUMARO_TRY(version(snapshot, *held));
    // Reading from the copy puts a recipe made from a membership through the same check as one the
    // caller wrote.
    LUMARO_CHECK(check_filter(json::member(copy, "recipe"), *dataset));
  }
  json::Value result;
  if (name == "check_data_claim" && compares_a_model(copy)) {
    result = LUMARO_TRY(comparison_claim(snapshot, copy, budget));
  } else if (name == "data_model_comparison") {
    result = LUMARO_TRY(comparison::comparison(snapshot, copy, budget));
  } else {
    // The engine reports errors of its own type, so they are translated here instead of being
    // passed up by LUMARO_TRY.
    core::Result<json::Value> computed = lumaro::data::operations::calculate(checked, table, name, copy, budget);
    if (!computed) return std::unexpected(model::math_error(std::move(computed).error()));
    result = std::move(*computed);
  }
  // The inputs and the model view both read the copy, so they must be taken before it is moved
  // into the record.
  json::Value inputs = LUMARO_TRY(capture(snapshot, copy));
  if (name == "data_model_comparison") inputs["model"] = LUMARO_TRY(model_view(snapshot, copy));
  json::Value record = json::Value::object();
  record["arguments"] = std::move(copy);
  record["inputs"] = std::move(inputs);
  record["operation"] = name;
  record["profile"] = profile();
  record["result"] = std::move(result);
  // The whole written record is measured, arguments and inputs included, so a long request leaves
  // less room for the result. A record of exactly the limit still passes.
  if (json::write(record).size() > kMaxRecord)
    return std::unexpected(model::AppError("result_limit", "Use a smaller result window within 256 KiB."));
  return record;
}

}  // namespace lumaro::foundation::data
