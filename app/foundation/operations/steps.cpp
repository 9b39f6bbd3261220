/*
 * Reads the learner's lines in the item's scope and compares them with the item by form, to name
 * one step or to build a chain of small ones. Both operations fill a result prepared by the caller
 * and rely on its initial null "result" and "unavailable" outcome where they return early. Missing
 * text is an error of the request, whereas a line that cannot be read is still an answer.
 */
#include "app/foundation/operations/steps.hpp"

#include <optional>
#include <string>

#include "core/json/record.hpp"
#include "core/interpret/interpret.hpp"
#include "core/slips/step_name.hpp"
#include "core/steps/failed.hpp"
#include "core/steps/search.hpp"

namespace lumaro::foundation::operations {

namespace {

// Null stands for arguments that are no object, a missing key and a value that is no text. The
// pointer leads into `arguments` and is good only while that lives unchanged.
const std::string* text_member(const json::Value& arguments, const char* key) {
  if (!arguments.is_object()) return nullptr;
  const auto it = arguments.find(key);
  if (it == arguments.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

std::string target_of(const Context& context) { return context.target_symbol_id.value_or(std::string()); }

void established(json::Value& result, const char* claim) {
  result["claim"] = claim;
  result["method"] = "formComparison";
  result["outcome"] = "established";
}

}  // namespace

app::Status name_step(const Item& item, const Context& context, const json::Value& arguments,
                      json::Value& result) {
  const std::string* conclusion = text_member(arguments, "conclusion");
  if (conclusion == nullptr) return std::unexpected(model::AppError("invalid_request", "Record the line to name."));
  core::Result<scalar::Interpretation> line = scalar::interpret(*conclusion, item.scope_id);
  if (!line) {
    // Returns before `established`, so the outcome stays "unavailable".
    result["diagnostic"] = json::to_value(model::math_error(line.error()));
    return {};
  }
  established(result, "The name of a right step");
  app::Result<scalar::ScalarItem> premise = item.scalar();
  if (!premise) return std::unexpected(premise.error());
  const std::optional<slips::StepName> name = slips::step_name(*premise, line->item, target_of(context));
  // A step without a known name is still "established", with null as its result.
  result["result"] = name ? slips::json_value(*name) : json::Value(nullptr);
  return {};
}

app::Status small_steps(const Item& item, const Context& context, const json::Value& arguments,
                        json::Value& result, const notation::Notation& notation) {
  const std::string* conclusion = text_member(arguments, "conclusion");
  if (conclusion == nullptr) return std::unexpected(model::AppError("invalid_request", "Record the line to reach."));
  established(result, "The small steps to a line");
  core::Result<scalar::Interpretation> reach = scalar::interpret(*conclusion, item.scope_id);
  // The outcome is already "established" here, and the result keeps its initial null.
  if (!reach) return {};
  app::Result<scalar::ScalarItem> premise = item.scalar();
  if (!premise) return std::unexpected(premise.error());
  std::optional<steps::Chain> chain = steps::chain_in(*premise, reach->item, target_of(context), notation);
  result["result"] = nullptr;
  if (const std::string* student = text_member(arguments, "student")) {
    core::Result<scalar::Interpretation> wrote = scalar::interpret(*student, item.scope_id);
    // With a learner's line, the chain is given only if the failing move is found. `failed` works
    // on the chain itself, so it must come before the JSON is written.
    if (!wrote || !chain || !steps::failed(*chain, reach->item, wrote->item)) return {};
  }
  if (chain) result["result"] = chain->json_value();
  return {};
}

}  // namespace lumaro::foundation::operations
