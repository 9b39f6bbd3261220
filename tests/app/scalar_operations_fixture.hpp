// A small mathematical document for the scalar operation tests: each line is
// an interpreted item in a context of its own scope, with the line's symbols,
// a target, and optional given values and evaluation argument.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/foundation/operations/operations.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/record.hpp"
#include "core/interpret/interpret.hpp"

namespace lumaro::foundation::operations::testing {

inline json::Value rational(std::string_view numerator, std::string_view denominator = "1") {
  return json::Value{{"denominator", denominator}, {"numerator", numerator}};
}

struct Line {
  std::string text;
  std::string target = "x";  // empty: no target
  std::vector<std::pair<std::string, json::Value>> given;  // letter, rational
  std::optional<json::Value> argument;                     // the evaluation argument's rational
  Domain domain = Domain::Real;
  std::string scope;  // empty: a scope of the line's own
};

class Document {
 public:
  Document() { snapshot.notebook_id = "n"; }

  // Adds the line and answers the request member {"itemId", "versionId"}.
  json::Value add(const Line& line) {
    const std::string n = std::to_string(snapshot.items.size() + 1);
    const std::string scope = line.scope.empty() ? "s" + n : line.scope;
    core::Result<scalar::Interpretation> read = scalar::interpret(line.text, scope);
    EXPECT_TRUE(read.has_value()) << line.text;
    Context context;
    context.id = "c" + n;
    context.notebook_id = "n";
    context.scope_id = scope;
    context.domain = line.domain;
    if (read) context.symbols = read->symbols;
    if (!line.target.empty()) context.target_symbol_id = scope + ":" + line.target;
    for (const auto& [letter, value] : line.given)
      context.given_values.push_back(
          json::Value{{"sources", json::Value::array()}, {"symbolId", scope + ":" + letter}, {"value", value}});
    if (line.argument)
      context.evaluation_argument = json::Value{{"sources", json::Value::array()}, {"value", *line.argument}};
    Item item;
    item.id = "v" + n;
    item.item_id = "i" + n;
    item.notebook_id = "n";
    item.authored_text = line.text;
    item.scope_id = scope;
    if (read) item.meaning = scalar_meaning(*read);
    item.context_version_id = context.id;
    snapshot.items.push_back(item);
    snapshot.contexts.push_back(context);
    return json::Value{{"itemId", item.item_id}, {"versionId", item.id}};
  }

  // A request of `operation` version 1 on `item` with `arguments`.
  static json::Value request(const json::Value& item, std::string_view operation,
                             json::Value arguments = json::Value::object()) {
    return json::Value{{"arguments", std::move(arguments)},
                       {"item", item},
                       {"operation", {{"id", operation}, {"version", 1}}}};
  }

  app::Result<json::Value> run(const json::Value& item, std::string_view operation,
                               json::Value arguments = json::Value::object()) const {
    return asked(snapshot, request(item, operation, std::move(arguments)), notation::Notation::of());
  }

  Snapshot snapshot;
};

inline std::string text(const app::Result<json::Value>& answer) {
  return answer ? json::write(*answer) : "error " + answer.error().code + ": " + answer.error().message;
}

}  // namespace lumaro::foundation::operations::testing
