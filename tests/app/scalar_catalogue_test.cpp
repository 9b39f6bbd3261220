// The embedded catalogue and the capability answer per operation and item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/app/scalar_operations_fixture.hpp"

namespace lumaro::foundation::operations::testing {
namespace {

// Parses the text with a reader that keeps member order and writes it back, then walks the parsed
// value member by member. Since the order itself is under test, the sorting `nlohmann::json` would
// not do here: it would put "caseFields" before "id".
TEST(ScalarCatalogue, TheEmbeddedTextIsTheDocumentByteForByte) {
  const std::string_view text = definitions_text();
  // The length is counted in bytes and includes the final newline, so an intended change to the
  // definitions usually means a new number here.
  EXPECT_EQ(text.size(), 3397U);
  // Two-space indentation, one member or element a line, ": " after keys,
  // "{}" for empty objects, members in the stored order, one final newline:
  // exactly what an order-keeping writer gives back.
  const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(text);
  // `dump(2)` ends at the closing brace without a line break, so the newline is added by hand
  // before comparing.
  EXPECT_EQ(ordered.dump(2) + "\n", text);

  // Keys are collected as the object is iterated, so comparing the vectors fails on a reordered
  // key as well as on a missing or additional one.
  std::vector<std::string> keys;
  for (const auto& [key, value] : ordered.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "version", "family", "operations", "checkerVersion", "caseFields"}));
  struct Operation {
    const char* id;
    // The trailing underscore is needed because `requires` is a keyword in C++20.
    std::vector<std::string> requires_;
    std::vector<std::string> arguments;
  };
  // Rows stand in catalogue order and are matched by index, not by id. A new operation needs its
  // row at the same position, and the lookup of element 6 below must keep pointing at
  // "add_both_sides".
  const Operation expected[] = {
      {"evaluate", {"given-values", "evaluation-argument"}, {}},
      {"expand", {"polynomial-degree-at-most-two"}, {}},
      {"factor", {"polynomial-degree-at-most-two"}, {}},
      {"complete_square", {"quadratic"}, {}},
      {"solve", {"equality", "resolved-coefficients", "admissible-domain"}, {}},
      {"simplify_sides", {"equality"}, {}},
      {"add_both_sides", {"defined-polynomial-addend"}, {"term"}},
      {"multiply_both_sides", {"nonzero-rational"}, {"value"}},
      {"check_identity", {"same-context"}, {"conclusion", "relation"}},
      {"check_value", {"rational-candidate"}, {"value"}},
      {"compare", {"same-context"}, {"otherItem"}},
      {"explain", {"interpreted-item"}, {}},
  };
  const nlohmann::ordered_json& operations = ordered.at("operations");
  // This has to stop the test on a mismatch: the loop runs to the catalogue's size and indexes
  // `expected` with the same `i`, so a longer catalogue would read past the table.
  ASSERT_EQ(operations.size(), std::size(expected));
  for (std::size_t i = 0; i < operations.size(); ++i) {
    const nlohmann::ordered_json& record = operations[i];
    std::vector<std::string> members;
    for (const auto& [key, value] : record.items()) members.push_back(key);
    EXPECT_EQ(members, (std::vector<std::string>{"id", "version", "requires", "arguments", "primitiveSequence"}));
    EXPECT_EQ(record.at("id"), expected[i].id);
    EXPECT_EQ(record.at("version"), 1);
    EXPECT_EQ(record.at("requires").get<std::vector<std::string>>(), expected[i].requires_);
    std::vector<std::string> arguments;
    // Only the argument names are compared for each operation; their describing texts are the
    // values, of which "term" is checked after the loop.
    for (const auto& [key, value] : record.at("arguments").items()) arguments.push_back(key);
    EXPECT_EQ(arguments, expected[i].arguments) << expected[i].id;
    // Each operation's sequence is a list holding just its own id, such as ["factor"] for
    // "factor". `array` is spelled out so that the expected side is a list and not a plain string.
    EXPECT_EQ(record.at("primitiveSequence"), nlohmann::ordered_json::array({expected[i].id}));
  }
  EXPECT_EQ(ordered.at("operations")[6].at("arguments").at("term"), "Scalar expression text in the current scope");
  EXPECT_EQ(ordered.at("caseFields").at("evaluationArgument"),
            "{value: {numerator:string,denominator:string}, sources:[]} or null");
  EXPECT_EQ(ordered.at("caseFields").at("givenValues"),
            "Array of {symbolId: an exact ID from context.symbols, value: {numerator: string, denominator: string}, "
            "sources: []}. Explicitly include every retained given.");
  // Ties the parsed definitions the program hands out to the same text, so the two cannot drift
  // apart.
  EXPECT_TRUE(json::equal(definitions(), *json::parse(text)));
}

// The status of each operation in catalogue order, "explain" last, with the
// reason's code after a colon.
std::string statuses(const json::Value& answer) {
  // A linear expression, for example, starts "ready | ready ready ready
  // unavailable:quadratic_required", with the overall status before the bar.
  std::string out = answer.at("status").get<std::string>() + " |";
  for (const json::Value& entry : answer.at("operations")) {
    out += " " + entry.at("status").get<std::string>();
    // Only the first reason is shown. An operation with several reasons reads the same as one with
    // the first alone, so their order matters to the expected strings.
    if (!entry.at("reasons").empty()) out += ":" + entry.at("reasons").at(0).at("code").get<std::string>();
  }
  return out;
}

// The overall status is not the worst of the operations' statuses: without an evaluation argument
// the answer stays "ready" while "evaluate" alone needs context. For lines that are not equations,
// the four operations on sides report "equation_required" even where the calculation itself is
// refused, and "explain" is ready in every row.
TEST(ScalarCatalogue, CapabilitiesPerOperationAndItem) {
  struct Case {
    const char* name;
    Line line;
    bool with_context;
    const char* expected;  // answer | evaluate expand factor complete_square solve simplify_sides
                           // add_both_sides multiply_both_sides check_identity check_value compare explain
  };
  const Case cases[] = {
      {"quadratic equation with argument", {.text = "x^2 - 5x + 6 = 0", .argument = rational("1")}, true,
       "ready | ready ready ready ready ready ready ready ready ready ready ready ready"},
      {"no evaluation argument", {.text = "x^2 - 5x + 6 = 0"}, true,
       "ready | needsContext:needs_context ready ready ready ready ready ready ready ready ready ready ready"},
      {"linear expression", {.text = "2x + 1", .argument = rational("1")}, true,
       "ready | ready ready ready unavailable:quadratic_required unavailable:equation_required "
       "unavailable:equation_required unavailable:equation_required unavailable:equation_required ready ready ready "
       "ready"},
      {"no real factors", {.text = "x^2 + 1 = 0", .argument = rational("1")}, true,
       "ready | ready ready unavailable:form_unavailable ready ready ready ready ready ready ready ready ready"},
      {"no context", {.text = "x^2 + 1"}, false,
       "unavailable | unavailable:interpretation_needed unavailable:interpretation_needed "
       "unavailable:interpretation_needed unavailable:interpretation_needed unavailable:equation_required "
       "unavailable:equation_required unavailable:equation_required unavailable:equation_required "
       "unavailable:interpretation_needed unavailable:interpretation_needed unavailable:interpretation_needed ready"},
      {"a symbol without value", {.text = "x + y = 1", .argument = rational("1")}, true,
       "needsContext | needsContext:needs_context needsContext:needs_context needsContext:needs_context "
       "needsContext:needs_context needsContext:needs_context needsContext:needs_context needsContext:needs_context "
       "needsContext:needs_context needsContext:needs_context needsContext:needs_context needsContext:needs_context "
       "ready"},
      {"an inequality", {.text = "x + 1 > 2", .argument = rational("1")}, true,
       "unavailable | unavailable:relation_unavailable unavailable:relation_unavailable "
       "unavailable:relation_unavailable unavailable:relation_unavailable unavailable:equation_required "
       "unavailable:equation_required unavailable:equation_required unavailable:equation_required "
       "unavailable:relation_unavailable unavailable:relation_unavailable unavailable:relation_unavailable ready"},
  };
  for (const Case& c : cases) {
    Document document;
    // The document is new for each case, so `front()` below is the item and the context of this
    // line.
    document.add(c.line);
    const json::Value answer =
        capabilities(document.snapshot.items.front(), c.with_context ? &document.snapshot.contexts.front() : nullptr);
    EXPECT_EQ(statuses(answer), c.expected) << c.name;
    // The remaining checks split on ready or not. "needsContext" and "unavailable" share one side:
    // no profile, a null result, a diagnostic, and only the notation and working views.
    const bool ready = answer.at("status") == "ready";
    EXPECT_EQ(answer.contains("profile"), ready) << c.name;
    EXPECT_EQ(json::write(answer.at("availableViews")),
              ready ? R"(["graph","forms","solutions","working"])" : R"(["notation","working"])")
        << c.name;
    EXPECT_EQ(answer.at("result").is_null(), !ready) << c.name;
    EXPECT_EQ(answer.at("diagnostic").is_null(), ready) << c.name;
    // Version and prerequisites are present on every entry, including those of a refused item.
    for (const json::Value& entry : answer.at("operations")) {
      EXPECT_EQ(entry.at("operation").at("version"), 1);
      EXPECT_TRUE(entry.at("prerequisites").is_array());
    }
  }
}

TEST(ScalarCatalogue, CapabilitiesOfItemsTheCalculationRefuses) {
  // A calculation past the work counter's limit: the answer and every
  // operation that inherits the error are "limitExceeded".
  Document document;
  // A readable line first supplies a valid item and context; only the item's meaning is replaced
  // afterwards.
  document.add({.text = "x = 1", .argument = rational("1")});
  scalar::Expr::Add sum;
  // The sum is built as a tree instead of being written as text, so the limit is met in the
  // calculation and not while reading a very long line.
  for (int i = 0; i < 20'000; ++i) sum.terms.emplace_back(scalar::Expr::Symbol{"s1:x"});
  scalar::ScalarItem::Relation relation{"eq", scalar::Expr(std::move(sum)), scalar::Expr(scalar::Expr::Rational{Rational::one()})};
  Item& item = document.snapshot.items.edit().front();
  item.meaning = json::Value{{"family", {{"id", "scalar-v1"}, {"version", 1}}},
                             {"payload", scalar::ScalarItem(std::move(relation)).json_value()}};
  EXPECT_EQ(statuses(capabilities(item, &document.snapshot.contexts.front())),
            "limitExceeded | limitExceeded:computation_limit limitExceeded:computation_limit "
            "limitExceeded:computation_limit limitExceeded:computation_limit limitExceeded:computation_limit "
            "limitExceeded:computation_limit limitExceeded:computation_limit limitExceeded:computation_limit "
            "limitExceeded:computation_limit limitExceeded:computation_limit limitExceeded:computation_limit ready");

  // A context with assumptions is refused by the plain calculation.
  Context assuming = document.snapshot.contexts.front();
  // The assumption goes into a copy, which leaves the document's own context free of assumptions
  // for the last check.
  assuming.assumptions.push_back({"i1", "v1"});
  const json::Value refused = capabilities(document.snapshot.items.front(), &assuming);
  // The item still holds the 20,000-term sum, so this code in place of "computation_limit" shows
  // that the assumptions are reported ahead of the work limit.
  EXPECT_EQ(refused.at("diagnostic").at("code"), "constraint_unavailable");

  // A meaning of another family: "explain" looks only at its presence.
  item.meaning = json::Value{{"family", {{"id", "logic-v1"}, {"version", 1}}}, {"payload", nullptr}};
  const json::Value foreign = capabilities(item, &document.snapshot.contexts.front());
  EXPECT_EQ(foreign.at("operations").back().at("status"), "ready");
  // The first operation must carry the same code as the answer's diagnostic. Comparing the two
  // keeps the test independent of which code a foreign family gets.
  EXPECT_EQ(foreign.at("operations").front().at("reasons").at(0).at("code"), foreign.at("diagnostic").at("code"));
}

}  // namespace
}  // namespace lumaro::foundation::operations::testing
