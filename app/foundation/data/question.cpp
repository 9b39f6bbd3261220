/*
 * Builds the context for a question about a captured data item: what was analysed, which part of
 * the result was chosen, and a short excerpt of rows. The selected analysis runs first, and its
 * result must contain the chosen path. A second run of operation then lists rows, narrowed to the
 * chosen element when the analysis supports that. The answer is refused if its written form grows
 * past the context limit.
 */
#include "app/foundation/data/question.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "app/foundation/data/capture.hpp"
#include "app/foundation/data/common.hpp"
#include "app/foundation/data/operation.hpp"
#include "app/foundation/data/read.hpp"
#include "app/foundation/versions.hpp"
#include "core/data/operations/claims.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::data {
namespace {

// Counted in bytes, and checked before the path is resolved.
constexpr std::size_t kMaxSelectionPath = 512;
constexpr std::size_t kPreviewRowBytes = 32'768;

// The analyses whose selected element stands for a set of rows.
constexpr std::array<std::string_view, 6> kMembershipOperations = {
    "data_pairs", "data_summary", "data_frequency", "data_histogram", "data_group_summary", "data_model_comparison"};

// The result refers either into the object passed in or to the static null, so that object must
// outlive it.
const json::Value& member_or_null(const json::Value& object, std::string_view key) {
  static const json::Value kNull;
  const json::Value* found = json::member(object, key);
  return found != nullptr ? *found : kNull;
}

// Each run gets a budget of its own, reached by the caller's cancel flag when
// there is one.
algebra::Budget run_budget(const algebra::Budget::Flag& cancel) {
  return cancel ? algebra::Budget::new_(cancel) : algebra::Budget::default_();
}

// An operation that is not a string gives false, and the excerpt then follows the recipe alone.
bool stands_for_rows(const json::Value& operation) {
  if (!operation.is_string()) return false;
  const std::string& name = operation.get_ref<const std::string&>();
  for (const std::string_view known : kMembershipOperations)
    if (name == known) return true;
  return false;
}

}  // namespace

app::Result<json::Value> question(const Snapshot& snapshot, const json::Value& arguments,
                                  const std::optional<json::Value>& selection, const algebra::Budget::Flag& cancel) {
  const Item* item = LUMARO_TRY(item_for(snapshot, arguments));
  json::Value out = json::Value::object();
  out["interpretationState"] = "accepted-data";
  out["inputs"] = LUMARO_TRY(capture(snapshot, arguments));
  out["notation"] = item->authored_text;

  // Without a selection, or when its arguments are not an object, the analysis falls back to
  // data_quality.
  const json::Value* chosen = selection ? json::member(*selection, "arguments") : nullptr;
  json::Value effective =
      chosen != nullptr && chosen->is_object() ? *chosen : json::Value{{"operation", "data_quality"}};
  // These are refused even when they name the right target. The item is then filled in from the
  // captured one, so a selection cannot steer the analysis to other data.
  for (const std::string_view key : {"item", "notebookId", "contextId"})
    if (effective.contains(key))
      return std::unexpected(invalid_request("Selection cannot replace its captured target."));
  const json::Value target = json::to_value(item->reference());
  effective["item"] = target;

  json::Value analysis;
  {
    algebra::Budget budget = run_budget(cancel);
    analysis = LUMARO_TRY(operation(snapshot, effective, budget));
  }
  std::string path;
  if (selection)
    if (const std::string* given = json::text_member(*selection, "resultPath")) path = *given;
  if (path.size() > kMaxSelectionPath) return std::unexpected(invalid_request("Use a bounded selection."));
  // This reference and the picked pointer look into the analysis, so it must stay unchanged until
  // both have been used.
  const json::Value& result = member_or_null(analysis, "result");
  // An absent path stays empty, and an empty JSON Pointer names the whole value, so the entire
  // result is then selected.
  const json::Value* picked = lumaro::data::operations::resolve_pointer(result, path);
  if (picked == nullptr) return std::unexpected(invalid_request("Choose a captured result."));
  out["selectedResult"] = *picked;
  out["selection"] = selection ? *selection : json::Value();

  // Members the result or the request lacks are written as null, so the analysis summary has the
  // same five keys every time.
  const json::Value& operation_name = member_or_null(effective, "operation");
  out["analysis"] = json::Value{{"convention", member_or_null(result, "convention")},
                                {"counts", member_or_null(result, "counts")},
                                {"operation", operation_name},
                                {"recipe", member_or_null(effective, "recipe")},
                                {"unitLabel", member_or_null(result, "unitLabel")}};
  const DataContext* held = LUMARO_TRY(data::context(snapshot, *item));
  json::Value preview{{"item", target},
                      {"operation", "data_rows"},
                      {"preview", true},
                      {"maxRowBytes", kPreviewRowBytes},
                      {"count", kQuestionExcerptRows}};
  // The engine reads a recipe given as null as a broken one: an analysis
  // without a recipe is previewed without one.
  if (const json::Value* recipe = json::member(effective, "recipe"); recipe != nullptr && !recipe->is_null())
    preview["recipe"] = *recipe;
  // An empty path selects the whole result, so there is no single element to narrow to. A path
  // into a data_quality result is not narrowed either, as that operation is not in the list; both
  // cases preview the rows of the plain recipe.
  if (!path.empty() && stands_for_rows(operation_name)) {
    json::Value selected = effective;
    // The stored arguments describe just the analysis; the target is already named by the
    // preview's own item.
    selected.erase("item");
    // operation reads this object and puts the element's recipe in place of the one copied above.
    preview["membership"] = json::Value{
        {"datasetVersionId", held->dataset_version_id}, {"arguments", std::move(selected)}, {"resultPath", path}};
  }
  json::Value listed;
  {
    algebra::Budget budget = run_budget(cancel);
    listed = LUMARO_TRY(operation(snapshot, preview, budget));
  }
  // A listing without rows gives a null excerpt rather than an error.
  out["rowExcerpt"] = member_or_null(member_or_null(listed, "result"), "rows");

  std::size_t size = 0;
  try {
    // Writing the value is the way to learn its size in bytes, and the excerpt rows count towards
    // it. Long rows can therefore push a small selection over the limit.
    size = json::write(out).size();
  } catch (...) {
    // A text that is not valid UTF-8 cannot be written.
    return std::unexpected(invalid_data());
  }
  if (size > kQuestionContextBytes)
    return std::unexpected(invalid_request("Choose a smaller aggregate or row selection for the Companion."));
  out["excerptLimit"] = kQuestionExcerptRows;
  return out;
}

}  // namespace lumaro::foundation::data
