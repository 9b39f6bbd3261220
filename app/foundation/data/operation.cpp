#include "app/foundation/data/operation.hpp"

#include <string>

#include "app/foundation/data/capture.hpp"
#include "app/foundation/data/common.hpp"
#include "app/foundation/data/read.hpp"
#include "app/foundation/data/review.hpp"
#include "app/foundation/versions.hpp"
#include "core/data/operations/calculate.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::data {
namespace {

constexpr std::size_t kMaxRecord = 262'144;

app::Status check_filter(const json::Value* recipe, const DataVersion& version) {
  if (recipe == nullptr) return {};
  const json::Value* filter = json::member(*recipe, "filter");
  return filter != nullptr ? validate_row_filter(*filter, version) : app::Status{};
}

}  // namespace

app::Result<json::Value> operation(const Snapshot& snapshot, const json::Value& request, algebra::Budget& budget) {
  const Item* item = LUMARO_TRY(item_for(snapshot, request));
  if (item->interpretation_diagnostic) return std::unexpected(*item->interpretation_diagnostic);
  const DataContext* held = LUMARO_TRY(data::context(snapshot, *item));
  const lumaro::data::Specification checked = LUMARO_TRY(specification(*item));
  if (const json::Value* id = json::member(request, "contextId");
      id != nullptr && !(id->is_string() && id->get_ref<const std::string&>() == held->id))
    return std::unexpected(invalid_request("Choose the captured context."));
  if (const json::Value* id = json::member(request, "datasetVersionId");
      id != nullptr && !(id->is_string() && id->get_ref<const std::string&>() == held->dataset_version_id))
    return std::unexpected(invalid_request("Use the captured dataset version."));
  const std::vector<lumaro::data::Row> table = LUMARO_TRY(rows(snapshot, *held));
  const json::Value copy = request;
  const std::string name(LUMARO_TRY(value(copy, "operation")));
  if (!json::equal(held->profile, profile()))
    return std::unexpected(invalid_request("This Data context requires a compatible profile."));
  if (name == "check_data_claim") {
    const DataVersion* dataset = LUMARO_TRY(version(snapshot, *held));
    const json::Value* claim = json::member(copy, "claim");
    const json::Value* arguments = claim != nullptr ? json::member(*claim, "arguments") : nullptr;
    LUMARO_CHECK(check_filter(arguments != nullptr ? json::member(*arguments, "recipe") : nullptr, *dataset));
  }
  {
    const DataVersion* dataset = LUMARO_TRY(version(snapshot, *held));
    LUMARO_CHECK(check_filter(json::member(copy, "recipe"), *dataset));
  }
  core::Result<json::Value> result = lumaro::data::operations::calculate(checked, table, name, copy, budget);
  if (!result) return std::unexpected(model::math_error(std::move(result).error()));
  json::Value record = json::Value::object();
  record["arguments"] = copy;
  record["inputs"] = LUMARO_TRY(capture(snapshot, copy));
  record["operation"] = name;
  record["profile"] = profile();
  record["result"] = std::move(*result);
  if (json::write(record).size() > kMaxRecord)
    return std::unexpected(model::AppError("result_limit", "Use a smaller result window within 256 KiB."));
  return record;
}

}  // namespace lumaro::foundation::data
