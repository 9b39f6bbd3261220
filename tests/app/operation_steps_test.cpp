// The operations "name_step" and "small_steps" on an item of the document:
// what they write into the operation result and when they fail.
#include "app/foundation/operations/steps.hpp"

#include <gtest/gtest.h>

#include "core/interpret/interpret.hpp"
#include "core/steps/search.hpp"

namespace lumaro::foundation::operations {
namespace {

// An item whose meaning is the line read in the scope "s".
Item item_of(std::string_view text) {
  Item item;
  item.id = "v1";
  item.item_id = "i1";
  item.scope_id = "s";
  item.authored_text = std::string(text);
  // The text must be readable, because the result is dereferenced just below. The scope matches
  // the item's and the context's, and it is the prefix of the target "s:x" that the tests use for
  // the letter x.
  auto read = scalar::interpret(text, "s");
  EXPECT_TRUE(read) << text;
  // The meaning wraps the interpreted item's JSON as a payload beside the family that identifies
  // its format and version.
  item.meaning = json::Value{{"family", {{"id", "scalar-v1"}, {"version", 1}}}, {"payload", read->item.json_value()}};
  return item;
}

// Passing std::nullopt gives a context that singles out no symbol.
Context context_of(std::optional<std::string> target) {
  Context context;
  context.id = "c1";
  context.scope_id = "s";
  context.target_symbol_id = std::move(target);
  return context;
}

// The runner's initial members that these operations read or replace.
json::Value initial(std::string_view id) {
  // The claim starts as the operation's id and the outcome as "unavailable", so a test can tell
  // whether the operation replaced them.
  return json::Value{{"claim", id}, {"outcome", "unavailable"}, {"result", nullptr}};
}

TEST(OperationSteps, NameStep) {
  const Context context = context_of("s:x");
  struct Case {
    const char* premise;
    json::Value arguments;
    json::Value result;
  };
  // The name depends on the direction: 3x+2x to 5x is "collected", while 5x to 2x+3x is "split".
  // The last case repeats the premise, so there is no step to name and the result is null, yet the
  // outcome is still established. Its numeric "student" does not make the call fail.
  const Case cases[] = {
      {"2x+2", {{"conclusion", "2(x+1)"}}, "factorised"},
      {"(x+1)(x+2)", {{"conclusion", "x^2+3x+2"}}, "expanded"},
      {"3x+2x", {{"conclusion", "5x"}}, "collected"},
      {"5x", {{"conclusion", "2x+3x"}}, "split"},
      {"x+1", {{"conclusion", "x+1"}, {"student", 3}}, nullptr},
  };
  for (const Case& c : cases) {
    // A fresh result for each case keeps one case's members from satisfying the checks of the
    // next.
    json::Value result = initial("name_step");
    ASSERT_TRUE(name_step(item_of(c.premise), context, c.arguments, result)) << c.premise;
    EXPECT_EQ(result["claim"], "The name of a right step");
    EXPECT_EQ(result["method"], "formComparison");
    EXPECT_EQ(result["outcome"], "established");
    EXPECT_EQ(result["result"], c.result) << c.premise;
    EXPECT_FALSE(result.contains("diagnostic"));
  }
}

TEST(OperationSteps, NameStepOfALineThatCannotBeRead) {
  json::Value result = initial("name_step");
  // The conclusion is text but lacks its closing bracket. That is not an error of the call: it
  // succeeds, leaves the claim and outcome at their initial values, and explains itself in a
  // diagnostic.
  ASSERT_TRUE(name_step(item_of("2x+2"), context_of(std::nullopt), {{"conclusion", "2(x+"}}, result));
  EXPECT_EQ(result["claim"], "name_step");
  EXPECT_EQ(result["outcome"], "unavailable");
  EXPECT_EQ(result["result"], nullptr);
  ASSERT_TRUE(result["diagnostic"].is_object());
  EXPECT_TRUE(result["diagnostic"]["code"].is_string());
  EXPECT_TRUE(result["diagnostic"]["message"].is_string());
}

TEST(OperationSteps, SmallSteps) {
  // The expected chain comes from calling the search directly on the same two lines, so the
  // operation's unmarked result can be compared as a whole instead of against a literal.
  const std::string chain = steps::chain_in(item_of("2x+3=7").scalar().value(),
                                            scalar::interpret("2x=4", "s")->item, "", notation::Notation::of())
                                ->json_text();
  struct Case {
    const char* what;
    json::Value arguments;
    std::optional<std::string> failed;  // "failed" of the chain; none: the chain unmarked
    // True when the whole result is null, which still goes with an established outcome.
    bool null = false;
  };
  const Case cases[] = {
      {"a right step", {{"conclusion", "2x=4"}}, std::nullopt},
      {"a learner line that is no text", {{"conclusion", "2x=4"}, {"student", 7}}, std::nullopt},
      {"the learner's wrong line", {{"conclusion", "2x=4"}, {"student", "2x=10"}}, "1"},
      {"the learner's line is the right one", {{"conclusion", "2x=4"}, {"student", "2x=4"}}, std::nullopt, true},
      {"the learner's line cannot be read", {{"conclusion", "2x=4"}, {"student", "2x=("}}, std::nullopt, true},
      {"the line to reach cannot be read", {{"conclusion", "2x=("}}, std::nullopt, true},
      {"no chain", {{"conclusion", "x=5"}, {"student", "x=6"}}, std::nullopt, true},
  };
  for (const Case& c : cases) {
    json::Value result = initial("small_steps");
    ASSERT_TRUE(small_steps(item_of("2x+3=7"), context_of(std::nullopt), c.arguments, result,
                            notation::Notation::of()))
        << c.what;
    EXPECT_EQ(result["claim"], "The small steps to a line") << c.what;
    EXPECT_EQ(result["method"], "formComparison") << c.what;
    EXPECT_EQ(result["outcome"], "established") << c.what;
    // Unlike name_step, an unreadable conclusion here gives an established null without a
    // diagnostic.
    EXPECT_FALSE(result.contains("diagnostic")) << c.what;
    if (c.null) {
      EXPECT_EQ(result["result"], nullptr) << c.what;
      continue;
    }
    ASSERT_TRUE(result["result"].is_object()) << c.what;
    EXPECT_EQ(result["result"]["way"], "members") << c.what;
    if (c.failed) {
      // The member is compared as written JSON, so "1" means the number 1. It counts from zero and
      // points to the second link, whose second part holds the learner's 10.
      EXPECT_EQ(json::write(result["result"]["failed"]), *c.failed) << c.what;
      EXPECT_EQ(result["result"]["links"][1]["parts"][1]["wrote"], "10") << c.what;
    } else {
      EXPECT_EQ(result["result"], json::parse(chain).value()) << c.what;
    }
  }
}

TEST(OperationSteps, FailuresAreTheCallersErrors) {
  json::Value result = initial("small_steps");
  // A number, a null in place of the arguments and an empty object all lack a conclusion that is
  // text. Each is refused with an error instead of a diagnostic, and each operation has its own
  // message.
  for (const json::Value& arguments : {json::Value{{"conclusion", 3}}, json::Value(nullptr), json::Value::object()}) {
    auto named = name_step(item_of("x"), context_of(std::nullopt), arguments, result);
    ASSERT_FALSE(named);
    EXPECT_EQ(named.error().code, "invalid_request");
    EXPECT_EQ(named.error().message, "Record the line to name.");
    auto steps = small_steps(item_of("x"), context_of(std::nullopt), arguments, result, notation::Notation::of());
    ASSERT_FALSE(steps);
    EXPECT_EQ(steps.error().code, "invalid_request");
    EXPECT_EQ(steps.error().message, "Record the line to reach.");
  }
  // An item with no meaning.
  Item bare = item_of("x");
  // The conclusion is readable here, so only the missing meaning can cause the failure, and it has
  // a code of its own.
  bare.meaning.reset();
  auto named = name_step(bare, context_of(std::nullopt), {{"conclusion", "x"}}, result);
  ASSERT_FALSE(named);
  EXPECT_EQ(named.error().code, "interpretation_needed");
  auto steps = small_steps(bare, context_of(std::nullopt), {{"conclusion", "x"}}, result, notation::Notation::of());
  ASSERT_FALSE(steps);
  EXPECT_EQ(steps.error().code, "interpretation_needed");
}

TEST(OperationSteps, TheTargetSymbolIsTheLetter) {
  // Two letters: only a target lets the step be named.
  json::Value result = initial("small_steps");
  ASSERT_TRUE(small_steps(item_of("3x+2x+y"), context_of(std::nullopt), {{"conclusion", "5x+y"}}, result,
                          notation::Notation::of()));
  EXPECT_EQ(result["result"], nullptr);
  // The same lines are tried again and only the context differs. With x as the target, 3x+2x is
  // collected into 5x while y is carried along.
  ASSERT_TRUE(small_steps(item_of("3x+2x+y"), context_of("s:x"), {{"conclusion", "5x+y"}}, result,
                          notation::Notation::of()));
  EXPECT_EQ(result["result"]["way"], "collected");
}

}  // namespace
}  // namespace lumaro::foundation::operations
