/*
 * Serves the embedded rule catalogue and builds the capability object for one formula item.
 * capabilities reads the formula, validates it against the context's signature, then tries a truth
 * table to decide whether the "truth" view is offered. A failure in the first two steps is turned
 * into an "unavailable" value, so the caller gets JSON either way.
 */
#include "app/foundation/logic/catalogue.hpp"

#include <optional>
#include <vector>

#include "app/foundation/logic/formulas.hpp"
#include "core/logic/budget.hpp"
#include "core/logic/model/truth_table.hpp"
#include "core/logic/syntax/validate.hpp"

namespace lumaro::foundation::logic {

// Generated from logic-classical-v1.json at build time.
std::string_view embedded_catalogue();

namespace {

json::Value unavailable(const model::AppError& error) {
  return json::Value{{"status", "unavailable"},
                     {"result", nullptr},
                     {"diagnostic", json::Value{{"code", error.code}, {"message", error.message}}},
                     {"availableViews", json::Value::array({"meaning", "working"})}};
}

}  // namespace

std::string_view catalogue_text() { return embedded_catalogue(); }

json::Value definitions() {
  json::Result<json::Value> parsed = json::parse(embedded_catalogue());
  // A text that does not parse gives JSON null; capabilities then finds no "operations" in it and
  // reports an empty list.
  return parsed ? std::move(*parsed) : json::Value();
}

json::Value capabilities(const Item& item, const LogicContext& context) {
  app::Result<lumaro::logic::syntax::Formula> read = formula(item);
  if (!read) return unavailable(read.error());
  if (auto valid = lumaro::logic::syntax::validate_formula(*read, context.signature, {}); !valid)
    return unavailable(app_error(valid.error()));
  lumaro::logic::Budget budget = lumaro::logic::Budget::default_();
  // The premise list is empty and just success counts: if the table cannot be built, "truth" is
  // left out of the views and the item stays "ready".
  const bool truth =
      lumaro::logic::model::truth_table(std::span<const lumaro::logic::syntax::Formula>(), *read, context.signature,
                                        budget)
          .has_value();
  json::Value views = truth ? json::Value::array({"meaning", "working", "truth", "models"})
                            : json::Value::array({"meaning", "working", "models"});
  json::Value catalogue = definitions();
  return json::Value{{"status", "ready"},
                     {"profile", context.profile},
                     {"result", nullptr},
                     {"diagnostic", nullptr},
                     {"availableViews", std::move(views)},
                     {"operations", catalogue.contains("operations") ? catalogue["operations"] : json::Value::array()}};
}

}  // namespace lumaro::foundation::logic
