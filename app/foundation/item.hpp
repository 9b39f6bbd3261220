// One immutable version of one mathematical line of a notebook's document.
//
// A version holds the text the learner wrote, where it came from, the symbol
// scope it is read in, its interpretation when it has one and the context
// version it is calculated in. A changed line is a new version: fresh `id`,
// the same `item_id`, `parent_version_id` naming the version it replaces. The
// record checks nothing; the free JSON values (`sources`, `meaning`) are kept
// whole.
//
// `meaning`, when present, is an envelope {"family": {"id", "version"},
// "payload"}: every reader checks the family before it reads the payload.
// `scalar()` reads the family "scalar-v1" version 1 (an integer: 1.0 is another
// family) as a ScalarItem.
//
// Stored text (table "math_items"): compact, all eleven keys in member order,
// absent optional members as null. Reading: the object form (keys in any
// order, unknown keys skipped, a key of the item or of its diagnostic repeated
// in text refused, absent or null optional members read as none) or the
// positional form (an array of exactly eleven elements). The value form has the
// same members, keys in byte order.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/error.hpp"
#include "app/model/refs.hpp"
#include "core/json/json.hpp"
#include "core/scalar/item.hpp"

namespace lumaro::json {
struct Record;
}

namespace lumaro::foundation {

struct Item {
  std::string id;
  std::string notebook_id;
  std::string item_id;  // shared by every version of the line
  std::optional<std::string> parent_version_id;
  std::string authored_text;
  std::vector<json::Value> sources;  // {"kind": "ink" | "typed" | "page", ...}, kept as given
  std::string scope_id;
  std::optional<json::Value> meaning;
  // Why the text was kept uninterpreted; `meaning` is then absent.
  std::optional<model::AppError> interpretation_diagnostic;
  std::optional<std::string> context_version_id;
  std::string created_at;  // empty until the store commits the version

  // The whole text must be one item, with only whitespace after it.
  static json::Result<Item> from_text(std::string_view text);
  static json::Result<Item> from_value(const json::Value& value);
  std::string to_text() const;
  json::Value to_value() const;

  // {"itemId": item_id, "versionId": id}.
  ItemRef reference() const;

  // The meaning as a scalar item: "interpretation_needed" without a meaning,
  // "family_unavailable" for any family but {"id": "scalar-v1", "version": 1},
  // "invalid_data" for a payload that is not a ScalarItem.
  app::Result<scalar::ScalarItem> scalar() const;

  // JSON values compare exactly (1 and 1.0 differ).
  bool operator==(const Item& other) const;
  static const json::Record& json_record();
};

// An array of the item objects in order; a null pointer (an item that was not
// found) is written as null in its place. Lists of items themselves are read
// and written through json::from_value / json::to_value.
json::Value items_value(std::span<const Item* const> items);

}  // namespace lumaro::foundation
