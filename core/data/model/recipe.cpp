// The recipe's member table and the reading a calculation does of it.
#include "core/data/model/recipe.hpp"

namespace lumaro::data::model {

// Ties the recipe's members to their JSON keys and reads a recipe out of a calculation's
// arguments. `recipe_of` locates the JSON, has it read into a `Recipe`, and then checks the policy
// text, which the reading itself leaves open.
const json::Record& Recipe::json_record() {
  static const json::Field fields[] = {
      json::field<&Recipe::filter>("filter", json::Presence::NullWhenAbsent),
      json::field<&Recipe::missing>("missing", json::Presence::NullWhenAbsent),
      json::field<&Recipe::selectedColumns>("selectedColumns", json::Presence::Defaulted),
      json::field<&Recipe::groupBy>("groupBy", json::Presence::NullWhenAbsent),
      json::field<&Recipe::binning>("binning", json::Presence::NullWhenAbsent),
      json::field<&Recipe::comparison>("comparison", json::Presence::NullWhenAbsent)};
  static const json::Record record{"Recipe", fields, json::Unknown::Refuse};
  return record;
}

core::Result<Recipe> recipe_of(const json::Value& arguments) {
  static const json::Value empty = json::Value::object();
  // `given` points at the shared empty object or into `arguments`, so nothing is copied, and a
  // missing recipe takes the same reading path as a supplied one.
  const json::Value* given = &empty;
  if (arguments.is_object()) {
    const auto& members = arguments.get_ref<const json::Value::object_t&>();
    if (const auto it = members.find("recipe"); it != members.end()) given = &it->second;
  }
  auto recipe = json::from_value<Recipe>(*given);
  if (!recipe) return std::unexpected(MathError{"invalid_recipe", "Supply a supported Data recipe."});
  // An absent policy passes. Any other text must be refused here, because `excludes_missing` would
  // quietly treat it as requiring complete values.
  if (recipe->missing && *recipe->missing != kRequireComplete && *recipe->missing != kExcludeWithCounts)
    return std::unexpected(MathError{"invalid_recipe", "Choose a missing-value policy."});
  return std::move(*recipe);
}

}  // namespace lumaro::data::model
