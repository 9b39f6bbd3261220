/*
 * Pins the definitions document both as raw text and as a parsed value, so an edit to either its
 * layout or its content shows up as a failure. The operations are compared one by one with a table
 * in the same order.
 */
#include "app/foundation/connected/definitions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace lumaro::foundation::connected {
namespace {

TEST(ConnectedDefinitions, CarriedDocument) {
  const std::string_view text = definitions_text();
  // Counts bytes, so a change of spacing alone fails here even when the parsed value stays the
  // same.
  EXPECT_EQ(text.size(), 1908u);
  EXPECT_TRUE(text.starts_with("{\n  \"id\": \"connected-algebra-v1\",\n  \"version\": 1,\n  \"family\": {\n"));
  EXPECT_TRUE(text.ends_with("\n  \"checkerVersion\": 1\n}\n"));

  const json::Value document = definitions();
  std::vector<std::string> keys;
  for (const auto& [key, _] : document.items()) keys.push_back(key);
  // The text opens with id, yet iterating the parsed object yields the keys in alphabetical order,
  // and that order is compared.
  EXPECT_EQ(keys, (std::vector<std::string>{"checker", "checkerVersion", "family", "guide", "id", "operations", "version"}));
  EXPECT_EQ(json::write(document["family"]), R"({"id":"scalar-v1","version":2})");
  EXPECT_EQ(json::write(document["guide"]),
            R"({"caseArguments":["givenValues","assumptions"],"maxCases":2,"maxComputations":32,"maxSteps":8})");
  EXPECT_EQ(json::write(document["checker"]), R"({"id":"connected-exact","version":1})");

  // A null pointer means the entry has no arguments member at all, which is not the same as an
  // empty list.
  const std::pair<const char*, const char*> operations[] = {
      {"resolve", nullptr},
      {"evaluate", R"(["targetSymbolId","value"])"},
      {"expand", nullptr},
      {"simplify", nullptr},
      {"check_identity", R"(["conclusion"])"},
      {"solve", R"(["targetSymbolId"])"},
      {"solve_symbolic_linear", R"(["targetSymbolId"])"},
      {"solve_system", nullptr},
      {"solve_inequality", R"(["targetSymbolId"])"},
      {"factor", R"(["targetSymbolId"])"},
      {"complete_square", R"(["targetSymbolId"])"},
      {"add_both_sides", R"(["term"])"},
      {"multiply_both_sides", R"(["term"])"},
      {"divide_both_sides", R"(["term"])"},
      {"compare", R"(["conclusion"])"},
      {"explain", nullptr},
  };
  const json::Value& list = document["operations"];
  // Stops the test when the counts differ, because the loop uses one index for both lists.
  ASSERT_EQ(list.size(), std::size(operations));
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& [id, arguments] = operations[i];
    EXPECT_EQ(list[i]["id"], id);
    // In a JSON comparison 1.0 equals 1, so the integer type is tested as well as the value.
    EXPECT_TRUE(list[i]["version"].is_number_integer() && list[i]["version"] == 1) << id;
    if (arguments == nullptr)
      EXPECT_FALSE(list[i].contains("arguments")) << id;
    else
      EXPECT_EQ(json::write(list[i]["arguments"]), arguments) << id;
  }
}

TEST(ConnectedDefinitions, EachCallIsAFreshValue) {
  json::Value first = definitions();
  first["operations"].clear();
  EXPECT_EQ(definitions()["operations"].size(), 16u);
}

}  // namespace
}  // namespace lumaro::foundation::connected
