#include "core/interpret/interpret.hpp"

#include <gtest/gtest.h>

#include "core/scalar/render.hpp"
#include "tests/support/cases.hpp"

namespace lumaro::scalar {
namespace {

// Each case: a line (read with the prefix "s" unless it names one) and what it
// reads as: the item's JSON, its LaTeX, its symbol ids and its conditions (each
// checked when given), or the refusal's code and message.
// A power of a trigonometric call is written with the exponent on the name, and
// that text reads back as the same tree.
TEST(Interpret, TrigPowersRenderAsTheyAreWrittenAndReadBack) {
  for (const char* line : {"sen^2 30°", "cos^{3} x", "tg^2 (x + 1)"}) {
    const auto reading = interpret(line, "s");
    ASSERT_TRUE(reading) << line << ": " << reading.error().debug();
    const std::string latex = reading->item.latex();
    EXPECT_EQ(latex.find("^{", latex.find("^{") + 1), std::string::npos) << line << " -> " << latex;
    const auto again = interpret(latex, "s");
    ASSERT_TRUE(again) << latex << ": " << again.error().debug();
    EXPECT_EQ(again->item.json_value(), reading->item.json_value()) << latex;
  }
}

TEST(Interpret, CaseTable) {
  const json::Value table = test::case_table("scalar_lines.json");
  ASSERT_FALSE(table.empty());
  for (const json::Value& c : table) {
    const std::string line = c.at("line").get<std::string>();
    const std::string prefix = c.contains("prefix") ? c.at("prefix").get<std::string>() : "s";
    const auto reading = interpret(line, prefix);
    if (c.contains("error")) {
      ASSERT_FALSE(reading) << line << " read as " << reading->item.latex();
      EXPECT_EQ(reading.error().code, c.at("error")[0].get<std::string>()) << line;
      EXPECT_EQ(reading.error().message, c.at("error")[1].get<std::string>()) << line;
      continue;
    }
    ASSERT_TRUE(reading) << line << ": " << reading.error().debug();
    if (c.contains("item")) {
      EXPECT_EQ(reading->item.json_value(), c.at("item")) << line;
    }
    if (c.contains("latex")) {
      EXPECT_EQ(reading->item.latex(), c.at("latex").get<std::string>()) << line;
    }
    if (c.contains("symbols")) {
      std::vector<std::string> ids;
      for (const Symbol& s : reading->symbols) ids.push_back(s.id);
      EXPECT_EQ(ids, c.at("symbols").get<std::vector<std::string>>()) << line;
    }
    if (c.contains("conditions")) {
      EXPECT_EQ(reading->conditions, c.at("conditions").get<std::vector<std::string>>()) << line;
    }
    if (c.contains("symbol_count")) {
      EXPECT_EQ(reading->symbols.size(), c.at("symbol_count").get<std::size_t>());
    }
  }
}

TEST(Interpret, RolesOfADefinition) {
  const auto reading = interpret("f(x) = x^2 + a·g(x)", "s");
  ASSERT_TRUE(reading) << reading.error().debug();
  std::vector<std::pair<std::string, std::string>> roles;
  for (const Symbol& s : reading->symbols) roles.emplace_back(s.name, s.role);
  const std::vector<std::pair<std::string, std::string>> expected{
      {"a", "scalar"}, {"f", "function"}, {"g", "scalar"}, {"x", "boundArgument"}};
  EXPECT_EQ(roles, expected);
}

// The deepest readings the limits allow come back whole, render and list
// their symbols; nothing in the reader recurses past what those limits bound.
TEST(Interpret, DeepestAllowedLines) {
  std::string brackets = std::string(32, '(') + "x" + std::string(32, ')');
  // √ and its braces take a level each.
  std::string roots;
  for (int i = 0; i < 16; ++i) roots += "\\sqrt{";
  roots += "x" + std::string(16, '}');
  std::string bars = std::string(32, '|') + "x" + std::string(32, '|');
  std::string fractions;
  for (int i = 0; i < 63; ++i) fractions += "\\frac{1}";
  fractions += "{x}";
  for (const std::string& line : {brackets, roots, bars, fractions}) {
    const auto reading = interpret(line, "s");
    ASSERT_TRUE(reading) << line << ": " << reading.error().debug();
    EXPECT_FALSE(reading->item.latex().empty());
    EXPECT_EQ(reading->symbols.size(), 1u);
  }
  // A thousand operands nested without brackets are refused before the
  // recursion grows with them.
  std::string nested;
  for (int i = 0; i < 200; ++i) nested += "\\frac";
  EXPECT_EQ(interpret(nested + "12", "s").error().message, "This item exceeds 128 syntax nodes.");
  std::string trig;
  for (int i = 0; i < 250; ++i) trig += "sen(";
  EXPECT_FALSE(interpret(trig + "30°+1°", "s"));
}

}  // namespace
}  // namespace lumaro::scalar
