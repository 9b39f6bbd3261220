// How a data calculation selects and shapes its table: an optional row filter,
// a missing-value policy, and four choices carried unchanged (selected columns,
// grouping, binning, comparison) so that the answer records how it was made.
//
// JSON: one object of six keys, every key written (an absent member as null,
// the selected columns as a list); reading takes null as absent, refuses
// unknown keys and wrong types, and tests nothing more.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"
#include "core/json/record.hpp"

namespace lumaro::data::model {

inline constexpr std::string_view kRequireComplete = "requireComplete";
inline constexpr std::string_view kExcludeWithCounts = "excludeWithCounts";

struct Recipe {
  std::optional<json::Value> filter;
  std::optional<std::string> missing;
  std::vector<std::string> selectedColumns;
  std::optional<json::Value> groupBy;
  std::optional<json::Value> binning;
  std::optional<json::Value> comparison;

  // Whether missing values are left out and counted ("excludeWithCounts");
  // otherwise, an absent policy included, every value must be present.
  bool excludes_missing() const { return missing && *missing == kExcludeWithCounts; }

  static const json::Record& json_record();
};

// The recipe of a calculation's arguments: the member "recipe" (an empty one
// when there is none), read and its policy checked ("invalid_recipe"). The
// filter is validated by the calculation against its dataset description.
core::Result<Recipe> recipe_of(const json::Value& arguments);

}  // namespace lumaro::data::model

namespace lumaro::data {
using model::Recipe;
}  // namespace lumaro::data
