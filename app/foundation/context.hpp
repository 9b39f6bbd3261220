// One immutable version of the mathematical context items are calculated in.
//
// A context holds the symbols of one symbol scope, the number domain, the exact
// values given to some symbols, the value an item is evaluated at, the item
// versions whose relations are assumed, and the symbol a calculation solves
// for. Items, working steps and algebra groups name a context by its `id`; a
// change is a new version naming its predecessor in `parent_id`.
//
// The record checks nothing: the builders keep its rules (one given value per
// symbol, a target among the symbols, ...). Given values and the evaluation
// argument are kept whole as JSON values; builders write each given value as
// {"symbolId", "value", "sources"} and the argument as {"value", "sources"}.
//
// Stored text (table "math_contexts"): compact, keys in member order; "version"
// is left out when absent, while an absent "parentId", "evaluationArgument" or
// "targetSymbolId" is written as null. Reading: the object form (keys in any
// order, unknown keys skipped, a key of the context, of a symbol or of an
// assumption repeated in text refused) or the positional form (an array of
// exactly eleven elements, "version" first). "version" is an integer in
// 0..4294967295 (1.0 and 1e3 are refused); "domain" is exactly "real" or
// "complex". Lists of contexts are read and written through json::from_value /
// json::to_value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/refs.hpp"
#include "core/json/json.hpp"
#include "core/scalar/item.hpp"
#include "core/workbench/math_result.hpp"

namespace lumaro::json {
struct Record;
}

namespace lumaro::foundation {

struct Context {
  // Carried through copies and writes; nothing in the system sets it.
  std::optional<std::uint32_t> version;
  std::string id;
  std::string notebook_id;
  std::optional<std::string> parent_id;
  std::string scope_id;
  Domain domain = Domain::Real;
  std::vector<scalar::Symbol> symbols;
  std::vector<json::Value> given_values;
  std::optional<json::Value> evaluation_argument;
  std::vector<ItemRef> assumptions;
  std::optional<std::string> target_symbol_id;

  // The whole text must be one context, with only whitespace after it.
  static json::Result<Context> from_text(std::string_view text);
  static json::Result<Context> from_value(const json::Value& value);
  std::string to_text() const;
  json::Value to_value() const;

  // JSON values compare exactly (1 and 1.0 differ).
  bool operator==(const Context& other) const;
  static const json::Record& json_record();
};

}  // namespace lumaro::foundation
