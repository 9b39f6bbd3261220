// Running "find_slip" in tests: an item read from a line of learner notation in
// the scope "s", its context, and the operation result as the runner starts it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/foundation/operations/find_slip.hpp"
#include "core/interpret/interpret.hpp"
#include "tests/app/foundation/operations/calculations.hpp"

namespace lumaro::foundation::operations::testing {

inline json::Value scalar_meaning(const scalar::ScalarItem& line) {
  json::Value meaning = json::Value::object();
  meaning["family"] = json::Value{{"id", "scalar-v1"}, {"version", 1}};
  meaning["payload"] = line.json_value();
  return meaning;
}

inline Item item_of(std::string_view text) {
  Item item{.id = "v1", .notebook_id = "n1", .item_id = "i1", .authored_text = std::string(text), .scope_id = "s"};
  core::Result<scalar::Interpretation> read = scalar::interpret(text, "s");
  EXPECT_TRUE(read.has_value()) << text;
  if (read) item.meaning = scalar_meaning(read->item);
  return item;
}

inline Context context_of(std::optional<std::string> target = "s:x") {
  return Context{.id = "c1", .notebook_id = "n1", .scope_id = "s", .target_symbol_id = std::move(target)};
}

// The operation result before the slip search writes into it.
inline json::Value started() {
  return json::Value{{"claim", "find_slip"}, {"outcome", "unavailable"}, {"result", nullptr}};
}

// "find_slip" as the runner reaches it: the item's own result first, and the
// forms road when the item does not calculate.
inline app::Result<json::Value> run(std::string_view previous, std::string_view conclusion,
                                    std::optional<std::string> target = "s:x", json::Value arguments = nullptr) {
  if (!arguments.is_object()) arguments = json::Value::object();
  arguments["conclusion"] = std::string(conclusion);
  const Item item = item_of(previous);
  const Context context = context_of(std::move(target));
  json::Value result = started();
  scalar::Budget budget;
  app::Result<scalar::ScalarResult> own = calculate(item, context, budget);
  const notation::Notation& row = notation::Notation::portuguese();
  app::Status done = own ? find_slip(item, context, *own, arguments, result, row, calculations())
                         : find_slip_by_forms(item, context, arguments, result, row);
  if (!done) return std::unexpected(done.error());
  return result;
}

}  // namespace lumaro::foundation::operations::testing
