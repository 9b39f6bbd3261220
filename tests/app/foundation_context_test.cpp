// The context a learner's choice gives an interpreted line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/foundation/choice.hpp"
#include "core/json/record.hpp"

namespace lumaro::foundation {
namespace foundation_context_test {
namespace {

// Builds contexts from a line and a learner's choice, and checks which choices are refused, which
// are normalised and what a replaced line inherits. The first test sends each pair through built,
// which turns the context or its error into one text for the table. The second calls review_choice
// directly, where the previous context is first fitted to the new text and the explicit choice is
// laid over it. Every line is read in scope "s", so its symbols have ids such as "s:x".
json::Value parse(std::string_view text) { return *json::parse(text); }

scalar::Interpretation read(std::string_view text) { return *scalar::interpret(text, "s"); }

// Returns "code: message" for a refusal and the context's JSON otherwise. The id is taken out, so
// what is compared does not depend on it.
std::string built(std::string_view text, std::string_view choice) {
  app::Result<Context> context = context_for("n", "s", read(text), parse(choice));
  if (!context) return context.error().code + ": " + context.error().message;
  json::Value value = context->to_value();
  value.erase("id");
  return json::write(value);
}

TEST(ItemContext, ChecksTheChoiceAgainstTheLine) {
  struct Case {
    std::string line;
    std::string choice;
    std::string expected;  // a failure, or a member the context must hold
  };
  const std::string invalid = "invalid_data: The notebook command or stored record is invalid.";
  // Some rows come in pairs. A single order relation is refused over the complex domain, while two
  // joined by \\land are accepted. "c" and "s:c" name the same symbol, so giving both is a
  // duplicate. A bare fraction as evaluation argument is wrapped with empty sources. Assumptions
  // that are no array become an empty list, but a reference without versionId is invalid.
  const std::vector<Case> cases = {
      {"x + 1 > 0", R"({"domain": "complex"})", "invalid_request: Order relations require the real domain."},
      {"x > 0 \\land x < 2", R"({"domain": "complex"})", R"("domain":"complex")"},
      {"x + 1", R"({"domain": "rational"})", invalid},
      {"f(x) = a*x", R"({"targetSymbolId": "s:a"})", "invalid_request: The target of this function is its declared argument."},
      {"f(x) = a*x", "{}", R"("targetSymbolId":"s:x")"},
      {"y = x + 1", R"({"targetSymbolId": "s:z"})", "invalid_request: Choose a symbol belonging to this item."},
      // Symbols come sorted, so c would be the default target.
      {"y = c*x", R"({"targetSymbolId": "s:x", "givenValues": [{"symbolId": "c", "value": {"numerator": "2", "denominator": "1"}}]})",
       R"("givenValues":[{"sources":[],"symbolId":"s:c","value":{"denominator":"1","numerator":"2"}}])"},
      {"y = c*x", R"({"targetSymbolId": "s:x", "givenValues": [{"symbolId": "c", "value": {"numerator": "2", "denominator": "1"}},
                                        {"symbolId": "s:c", "value": {"numerator": "3", "denominator": "1"}}]})",
       "invalid_request: Choose one given value per symbol."},
      {"y = c*x", R"({"targetSymbolId": "s:x", "givenValues": [{"symbolId": "s:c"}]})", invalid},
      {"y = c*x", R"({"givenValues": [{"symbolId": "c", "value": {"numerator": "2", "denominator": "1"}}]})",
       "invalid_request: A given value cannot overwrite a function, its bound argument, or the selected target."},
      {"y = c*x", R"({"givenValues": [{"value": 1}]})", "invalid_request: Missing symbolId."},
      {"y = c*x", R"({"givenValues": [{"symbolId": "q", "value": 1}]})",
       "invalid_request: The given symbol is absent from this item."},
      {"y = c*x", R"({"targetSymbolId": "s:c", "givenValues": [{"symbolId": "c", "value": {"numerator": "2", "denominator": "1"}}]})",
       "invalid_request: A given value cannot overwrite a function, its bound argument, or the selected target."},
      {"y = c*x", R"({"evaluationArgument": {"numerator": "1", "denominator": "2"}})",
       R"("evaluationArgument":{"sources":[],"value":{"denominator":"2","numerator":"1"}})"},
      {"y = c*x", R"({"evaluationArgument": null})", R"("evaluationArgument":null)"},
      {"y = c*x", R"({"evaluationArgument": {"value": "half"}})", invalid},
      {"y = c*x", R"({"assumptions": "none"})", R"("assumptions":[])"},
      {"y = c*x", R"({"assumptions": [{"itemId": "a"}]})", invalid},
  };
  for (const Case& c : cases) {
    const std::string answer = built(c.line, c.choice);
    // The prefix decides how a row is checked: a failure must match as a whole, anything else need
    // only occur in the context. A new row expecting an error whose code starts differently would
    // be treated as a fragment.
    if (c.expected.starts_with("invalid_"))
      EXPECT_EQ(answer, c.expected) << c.line << " " << c.choice;
    else
      EXPECT_NE(answer.find(c.expected), std::string::npos) << c.line << " " << c.choice << "\n" << answer;
  }
}

TEST(ItemContext, AReplacementInheritsWhatStillFits) {
  // Holds values for a, y and a symbol that neither line below contains, so the filtering by
  // symbol shows in the counts.
  const json::Value previous = parse(R"({"domain": "complex", "targetSymbolId": "s:x",
      "evaluationArgument": {"value": {"numerator": "1", "denominator": "1"}, "sources": []},
      "givenValues": [{"symbolId": "s:a", "value": {"numerator": "2", "denominator": "1"}},
                      {"symbolId": "s:y", "value": {"numerator": "3", "denominator": "1"}},
                      {"symbolId": "s:gone", "value": {"numerator": "4", "denominator": "1"}}],
      "assumptions": [{"itemId": "i", "versionId": "v"}]})");
  // x is gone: no target, no evaluation argument; the values of the symbols
  // still there are kept in their order.
  const json::Value without_x = review_choice(json::Value{{"text", "y = a + 1"}, {"scopeId", "s"}, {"previousContext", previous}}, json::Value::object());
  EXPECT_TRUE(without_x["targetSymbolId"].is_null());
  EXPECT_TRUE(without_x["evaluationArgument"].is_null());
  // The line y = a + 1 still has a and y, so two of the three values remain and "s:gone" is
  // dropped.
  ASSERT_EQ(without_x["givenValues"].size(), 2U);
  EXPECT_EQ(without_x["givenValues"][0]["symbolId"], "s:a");
  // The domain and the assumptions do not depend on single symbols and are carried over as they
  // were.
  EXPECT_EQ(without_x["domain"], "complex");
  EXPECT_EQ(without_x["assumptions"].size(), 1U);
  // x still there keeps target and argument.
  const json::Value with_x = review_choice(json::Value{{"text", "y = a*x"}, {"scopeId", "s"}, {"previousContext", previous}}, json::Value::object());
  EXPECT_EQ(with_x["targetSymbolId"], "s:x");
  EXPECT_FALSE(with_x["evaluationArgument"].is_null());
  // An explicit choice wins; an unreadable line keeps every default.
  const json::Value chosen = review_choice(json::Value{{"text", "y = a*x"}, {"scopeId", "s"}, {"previousContext", previous}},
                                           parse(R"({"givenValues": [], "text": "y = 2"})"));
  EXPECT_EQ(chosen["givenValues"], json::Value::array());
  EXPECT_TRUE(chosen["targetSymbolId"].is_null());
  // "y = " cannot be interpreted, so there are no symbols to filter by. All three values stay,
  // even "s:gone", and other members of the choice, such as mode, are passed on.
  const json::Value unread = review_choice(json::Value{{"text", "y = "}, {"scopeId", "s"}, {"previousContext", previous}},
                                           parse(R"({"mode": "keepText"})"));
  EXPECT_EQ(unread["givenValues"].size(), 3U);
  EXPECT_EQ(unread["mode"], "keepText");
}

}  // namespace
}  // namespace foundation_context_test
}  // namespace lumaro::foundation
