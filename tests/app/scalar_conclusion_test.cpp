// Checking concluded lines: structured results (values, expressions,
// solution sets), statements with their counterexamples, the stated rule, and
// the comparisons the other checks share.
#include <gtest/gtest.h>

#include <string>

#include "app/foundation/calculate.hpp"
#include "core/workbench/compiled.hpp"
#include "tests/app/scalar_operations_fixture.hpp"

namespace lumaro::foundation::operations::testing {
namespace scalar_conclusion_test {
namespace {

// The result is dereferenced unchecked, so `value` must be an object with a numerator and a
// denominator that reads as a rational.
Rational read_rational(const json::Value& value) { return *json::from_value<Rational>(value); }

// Sends the arguments through the same `run` entry as the other operations. A refuted or undecided
// conclusion is still a successful result; an error means that the request itself was not
// accepted.
app::Result<json::Value> check(Document& document, const json::Value& item, json::Value arguments) {
  return document.run(item, "check_identity", std::move(arguments));
}

// The premise and the conclusion, calculated afresh, at the witness's value:
// exactly one of them holds (or, for an implication, the premise holds and the
// conclusion does not); two expressions take different values.
void recheck(const Document& document, std::string_view premise, std::string_view conclusion,
             const json::Value& witness, bool implication) {
  // Both lines are evaluated at this one value, taken from the witness, so a witness with a wrong
  // value fails even if its residuals agree with each other.
  const Rational x = read_rational(witness.at("value"));
  // Gives the line's left side minus its right side at `x`, or the expression's own value. For
  // "x^2 = 4" the coefficients are 1, 0 and -4, which at -2 give 4 + 0 - 4 = 0; for "x = 2" they
  // are 0, 1 and -2, which give -4.
  auto residual = [&](std::string_view line) {
    // The scope must be the one the item was added with, or the symbols in the line would not be
    // those of the document's context.
    const scalar::Interpretation read = *scalar::interpret(line, "s1");
    // Works on a copy whose meaning is replaced, so the premise and the conclusion are calculated
    // in the same context and the document stays as it was.
    Item item = document.snapshot.items.front();
    item.meaning = scalar_meaning(read);
    // Each calculation gets its own work counter, so the premise uses up nothing of what the
    // conclusion may spend.
    scalar::Budget work;
    const scalar::ScalarResult calculated = *calculate_with_budget(item, document.snapshot.contexts.front(), work);
    const Coefficients& form = calculated.result.coefficients;
    return *evaluate_at(form.a, form.b, form.constant, x);
  };
  const Rational p = residual(premise);
  const Rational c = residual(conclusion);
  EXPECT_EQ(p, read_rational(witness.at("premiseResidual")));
  EXPECT_EQ(c, read_rational(witness.at("conclusionResidual")));
  // The original sides are those of the premise, so their residual is compared with `p` and not
  // with `c`.
  EXPECT_EQ(read_rational(witness.at("originalSides").at("residual")), p);
  // A line of the form left = right holds at `x` exactly when its residual is zero.
  const bool holds = p == Rational::zero();
  const bool follows = c == Rational::zero();
  // Without an equals sign there is nothing to hold or fail, so different values are the whole
  // proof: "x^2 + 1" and "x^2 + 2" give 1 and 2 at 0.
  if (premise.find('=') == std::string_view::npos) {
    EXPECT_NE(p, c) << premise << " / " << conclusion;  // two expressions with different values
    return;
  }
  // An equivalence may break in either direction, an implication only where the premise holds. For
  // "2x + 6 = 4" and "x = -2" the value -1 gives residuals 0 and 1, so just the premise holds.
  EXPECT_TRUE(implication ? holds && !follows : holds != follows) << premise << " / " << conclusion;
}

// Covers the three outcomes of a stated line. An implication from "x^2 + 1 = 0" is established
// because the premise has no real solution, while "x = 2" implying "x^2 = 4" is left undecided: it
// has no counterexample, and the answer is "unavailable", not "refuted".
TEST(ConcludedStatement, RightWrongAndUndecided) {
  struct Case {
    const char* premise;
    const char* conclusion;
    const char* relation;  // null: none given
    const char* outcome;
    // An undecided check has no statement to claim, so its claim is the operation's name.
    const char* claim;
    const char* method;  // "" when absent
    const char* value;   // the counterexample, "" when none
  };
  const Case cases[] = {
      {"2x - 4 = 0", "x = 2", nullptr, "established", "Equivalent solution sets in this context",
       "exactSolutionSetComparison", ""},
      {"x^2 - 5x + 6 = 0", "(x - 2)(x - 3) = 0", "equivalent", "established",
       "Equivalent solution sets in this context", "exactSolutionSetComparison", ""},
      {"x^2 = 4", "x = 2", "equivalent", "refuted", "The proposed equivalence", "counterexample", "-2"},
      {"x^2 = 4", "x = 2", "implies", "refuted", "The proposed implication", "counterexample", "-2"},
      {"x = 2", "x^2 = 4", "implies", "unavailable", "check_identity", "", ""},
      {"x^2 + 1 = 0", "x = 7", "implies", "established", "The premise implies the conclusion in this context",
       "exactSolutionSetComparison", ""},
      {"(x + 1)^2", "x^2 + 2x + 1", nullptr, "established", "Identical expressions in this context",
       "polynomialIdentity", ""},
      {"x^2 + 1", "x^2 + 2", nullptr, "refuted", "The proposed equivalence", "counterexample", "0"},
      {"2x + 6 = 4", "x = -2", "solves", "refuted", "The proposed equivalence", "counterexample", "-1"},
      {"(x - 1)/2 = 3", "x - 1 = 6", nullptr, "established", "Equivalent solution sets in this context",
       "exactSolutionSetComparison", ""},
      {"x^2 - 1 = 0", "x^2 - 1", nullptr, "unavailable", "check_identity", "", ""},
  };
  for (const Case& c : cases) {
    // A new document per case matters to `recheck`, which takes the first item and the first
    // context.
    Document document;
    const json::Value item = document.add({.text = c.premise, .scope = "s1"});
    json::Value arguments = {{"conclusion", c.conclusion}};
    // With a null relation the member is left out altogether, which the checker treats as an
    // equivalence.
    if (c.relation != nullptr) arguments["relation"] = c.relation;
    const app::Result<json::Value> answer = check(document, item, arguments);
    ASSERT_TRUE(answer) << text(answer);
    const std::string name = std::string(c.premise) + " / " + c.conclusion;
    EXPECT_EQ(answer->at("outcome"), c.outcome) << name;
    EXPECT_EQ(answer->at("claim"), c.claim) << name;
    // Reads a missing method as "", the table's mark for an answer that must not name one.
    EXPECT_EQ(answer->value("method", ""), c.method) << name;
    // A statement that is right brings no result of its own, unlike a structured expression, which
    // is given back.
    if (std::string_view(c.outcome) == "established") {
      EXPECT_TRUE(answer->at("result").is_null()) << name;
    }
    if (std::string_view(c.outcome) == "unavailable") {
      EXPECT_EQ(answer->at("diagnostic").at("code"), "check_unavailable") << name;
    }
    // A row without a counterexample requires the witness member to be absent, not merely null,
    // and has nothing to recheck.
    if (*c.value == '\0') {
      EXPECT_FALSE(answer->contains("witness")) << name;
      continue;
    }
    const json::Value& witness = answer->at("witness");
    EXPECT_EQ(read_rational(witness.at("value")).display(), c.value) << name;
    EXPECT_EQ(witness.at("targetSymbolId"), "s1:x");
    // Only "implies" is rechecked in one direction. "solves" and a missing relation count as
    // equivalences, in line with their claim, "The proposed equivalence".
    recheck(document, c.premise, c.conclusion,  witness,
            c.relation != nullptr && std::string_view(c.relation) == "implies");
  }
}

// Fixes the witness as written, byte for byte. At -2 both original sides are 4, so the premise's
// residual is 0, while "x = 2" leaves -2 - 2 = -4. Members come out in alphabetical order and the
// numbers are strings.
TEST(ConcludedStatement, TheWitnessOfASquareAtMinusTwo) {
  Document document;
  const json::Value item = document.add({.text = "x^2 = 4", .scope = "s1"});
  const app::Result<json::Value> answer = check(document, item, {{"conclusion", "x = 2"}});
  ASSERT_TRUE(answer) << text(answer);
  EXPECT_EQ(json::write(answer->at("witness")),
            R"({"conclusionResidual":{"denominator":"1","numerator":"-4"},)"
            R"("originalSides":{"argument":{"denominator":"1","numerator":"-2"},"left":{"denominator":"1","numerator":"4"},)"
            R"("residual":{"denominator":"1","numerator":"0"},"right":{"denominator":"1","numerator":"4"},"targetSymbolId":"s1:x"},)"
            R"("premiseResidual":{"denominator":"1","numerator":"0"},"targetSymbolId":"s1:x","value":{"denominator":"1","numerator":"-2"}})");
}

// Separates two kinds of refusal: a line that cannot be read or placed is an "unavailable" answer
// with a diagnostic, while arguments of the wrong shape are an error.
TEST(ConcludedStatement, WhatTheCheckerCannotReadOrPlace) {
  Document document;
  const json::Value item = document.add({.text = "2x - 4 = 0", .scope = "s1"});
  struct Case {
    const char* name;
    json::Value arguments;
    std::string expected;  // outcome and diagnostic code, or the error
  };
  // "x^3 = 8" has the single real solution 2, as does "2x - 4 = 0", and so is established despite
  // its degree. Relation names are case-sensitive, yet a relation that is not text counts as none
  // given, and "comment" is answered before a conclusion is asked for.
  const Case cases[] = {
      {"a new symbol", {{"conclusion", "y = 2"}}, "unavailable scope_required"},
      {"an unreadable line", {{"conclusion", "x = = 2"}}, "unavailable syntax"},
      {"a cubic conclusion, decided by its forms", {{"conclusion", "x^3 = 8"}}, "established"},
      {"a comment, even without conclusion", {{"relation", "comment"}}, "unavailable comment"},
      {"a relation in another case", {{"conclusion", "x = 2"}, {"relation", "Equivalent"}},
       "error invalid_request: Choose a supported working relationship."},
      {"a number as relation", {{"conclusion", "x = 2"}, {"relation", 3}}, "established"},
      {"no conclusion", json::Value::object(),
       "error invalid_request: Record a statement or a structured solution result."},
      {"a number as conclusion", {{"conclusion", 2}},
       "error invalid_request: Record a statement or a structured solution result."},
  };
  for (const Case& c : cases) {
    const app::Result<json::Value> answer = check(document, item, c.arguments);
    std::string got;
    if (!answer)
      got = "error " + answer.error().code + ": " + answer.error().message;
    else
      got = answer->at("outcome").get<std::string>() +
            (answer->contains("diagnostic") ? " " + answer->at("diagnostic").at("code").get<std::string>() : "");
    // "syntax" stands for whatever code the reader gives; only the outcome and the presence of a
    // diagnostic are required, so the exact code is not fixed here.
    if (c.expected == "unavailable syntax") {
      EXPECT_TRUE(answer && answer->at("outcome") == "unavailable" && answer->contains("diagnostic")) << c.name;
      continue;
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// With a rule stated, the check is whether that rule leads from the premise to the conclusion, not
// just whether the two lines agree.
TEST(ConcludedStatement, TheStatedRule) {
  Document document;
  const json::Value item = document.add({.text = "x - 3 = 5", .scope = "s1"});
  // The conclusion stays "x = 8" throughout, so the differences between the answers come from the
  // rule alone.
  auto with_rule = [](json::Value rule) { return json::Value{{"conclusion", "x = 8"}, {"rule", std::move(rule)}}; };

  // Adding 3 to both sides of "x - 3 = 5" gives "x = 8", the conclusion.
  const app::Result<json::Value> right =
      check(document, item, with_rule({{"id", "add_both_sides"}, {"arguments", {{"term", "3"}}}}));
  ASSERT_TRUE(right) << text(right);
  EXPECT_EQ(right->at("outcome"), "established");
  EXPECT_EQ(right->at("method"), "ruleApplication");
  EXPECT_EQ(right->at("rule").at("id"), "add_both_sides");

  // Adding 4 gives "x + 1 = 9", which also has the solution 8. It is refuted all the same, because
  // the stated step does not produce the line that was written.
  const app::Result<json::Value> wrong =
      check(document, item, with_rule({{"id", "add_both_sides"}, {"arguments", {{"term", "4"}}}}));
  ASSERT_TRUE(wrong) << text(wrong);
  EXPECT_EQ(wrong->at("outcome"), "refuted");
  EXPECT_EQ(wrong->at("claim"), "Application of the stated rule");
  // The witness shows the rule applied literally, with the term added to each side and nothing
  // simplified.
  EXPECT_EQ(wrong->at("witness").at("notation"), "x - 3 + 4 = 5 + 4");

  // An unknown rule is an undecided answer with its own code, not an error of the request.
  const app::Result<json::Value> unknown = check(document, item, with_rule({{"id", "divide_both_sides"}}));
  ASSERT_TRUE(unknown) << text(unknown);
  EXPECT_EQ(unknown->at("outcome"), "unavailable");
  EXPECT_EQ(unknown->at("diagnostic").at("code"), "rule_unavailable");

  // Multiplying by zero would turn any equation into "0 = 0" and lose its solutions, so the rule's
  // prerequisite fails and nothing is decided about the conclusion.
  const app::Result<json::Value> zero = check(
      document, item, with_rule({{"id", "multiply_both_sides"}, {"arguments", {{"value", rational("0")}}}}));
  ASSERT_TRUE(zero) << text(zero);
  EXPECT_EQ(zero->at("outcome"), "unavailable");
  EXPECT_FALSE(zero->contains("method"));
  EXPECT_EQ(zero->at("diagnostic").at("code"), "prerequisite_missing");
}

// A structured conclusion is an object in the shape the operations answer with. Its kind selects
// the comparison: a value, an expression or a solution set.
TEST(ConcludedStructured, ValuesExpressionsAndSolutionSets) {
  Document document;
  // At the argument 3 the difference of the sides is 9 - 1 = 8, the value the first two checks are
  // held against.
  const json::Value square = document.add({.text = "x^2 - 1 = 0", .argument = rational("3"), .scope = "s1"});
  // Has no evaluation argument on purpose, for the check that cannot be made without one.
  const json::Value four = document.add({.text = "x^2 = 4", .scope = "s2"});

  // A value against the evaluation at the context's argument.
  const app::Result<json::Value> value =
      check(document, square, {{"conclusion", {{"kind", "scalar"}, {"exact", rational("8")}}}});
  ASSERT_TRUE(value) << text(value);
  EXPECT_EQ(value->at("outcome"), "established");
  EXPECT_EQ(value->at("method"), "exactArithmetic");
  const app::Result<json::Value> off =
      check(document, square, {{"conclusion", {{"kind", "scalar"}, {"exact", rational("9")}}}});
  ASSERT_TRUE(off) << text(off);
  EXPECT_EQ(off->at("outcome"), "refuted");
  EXPECT_EQ(json::write(off->at("witness")),
            R"({"expected":{"denominator":"1","numerator":"8"},"proposed":{"denominator":"1","numerator":"9"}})");
  const app::Result<json::Value> no_argument =
      check(document, four, {{"conclusion", {{"kind", "scalar"}, {"exact", rational("8")}}}});
  ASSERT_TRUE(no_argument) << text(no_argument);
  // Here the outcome itself names the missing prerequisite, whereas a rule with a failed
  // prerequisite is "unavailable" and tells it only through the diagnostic's code.
  EXPECT_EQ(no_argument->at("outcome"), "prerequisiteMissing");
  EXPECT_EQ(no_argument->at("claim"), "Exact value at the recorded evaluation argument");
  EXPECT_FALSE(no_argument->contains("method"));

  // An expression: the factored form of the difference of the sides.
  const app::Result<json::Value> factored = document.run(square, "factor");
  ASSERT_TRUE(factored) << text(factored);
  // The operation's result is passed back unchanged, so this also shows that what "factor" answers
  // is accepted as a conclusion.
  const app::Result<json::Value> expression = check(document, square, {{"conclusion", factored->at("result")}});
  ASSERT_TRUE(expression) << text(expression);
  EXPECT_EQ(expression->at("outcome"), "established");
  EXPECT_EQ(expression->at("claim"), "Equivalent expression for the difference of the original sides");
  EXPECT_EQ(expression->at("result").at("notation"), factored->at("result").at("notation"));
  // Differs from the sides' difference, "x^2 - 1", only in the constant, 1 against -1, which is
  // why the witness is read at that coefficient.
  json::Value wrong_expression = *expression_result("s1", "x^2 + 1", "x^2 + 1");
  const app::Result<json::Value> refuted = check(document, square, {{"conclusion", wrong_expression}});
  ASSERT_TRUE(refuted) << text(refuted);
  EXPECT_EQ(refuted->at("outcome"), "refuted");
  EXPECT_EQ(refuted->at("witness").at("proposedCoefficients").at("constant").at("numerator"), "1");
  // Changes only the family's version. An expression of a version that is not supported is an
  // error, since there is nothing to compare, and not a refutation.
  wrong_expression["meaning"]["family"]["version"] = 2;
  const app::Result<json::Value> foreign = check(document, square, {{"conclusion", wrong_expression}});
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error().message, "Choose a scalar expression result.");

  // Solution sets, as "solve" answers them.
  const app::Result<json::Value> solved = document.run(four, "solve");
  ASSERT_TRUE(solved) << text(solved);
  const json::Value set = solved->at("result");
  const app::Result<json::Value> whole = check(document, four, {{"conclusion", set}});
  ASSERT_TRUE(whole) << text(whole);
  EXPECT_EQ(whole->at("outcome"), "established");
  EXPECT_EQ(whole->at("claim"), "Complete solution set");

  // The changed sets are copies of the solved one, so each differs from a right answer in a single
  // respect.
  json::Value half = set;
  half["values"].erase(0);  // only 2 is left
  const app::Result<json::Value> missing = check(document, four, {{"conclusion", half}});
  ASSERT_TRUE(missing) << text(missing);
  EXPECT_EQ(missing->at("outcome"), "refuted");
  EXPECT_EQ(missing->at("method"), "exactSolutionSetComparison");
  const json::Value& witness = missing->at("witness");
  // The witness names the solution left out and proves it by substitution: (-2)^2 - 4 = 0.
  EXPECT_EQ(witness.at("missingSolution").at("exact").at("value").at("numerator"), "-2");
  EXPECT_EQ(witness.at("substitution").at("residual").at("numerator"), "0");

  json::Value extra = set;
  // The entry has the shape of the solved ones, so the set is refused for its content: 3 does not
  // solve "x^2 = 4".
  extra["values"].push_back({{"exact", {{"kind", "rational"}, {"value", rational("3")}}}, {"multiplicity", 1}});
  const app::Result<json::Value> added = check(document, four, {{"conclusion", extra}});
  ASSERT_TRUE(added) << text(added);
  EXPECT_EQ(added->at("outcome"), "refuted");
  // Nothing was left out this time, so the member is there but null.
  EXPECT_TRUE(added->at("witness").at("missingSolution").is_null());

  json::Value elsewhere = set;
  // A set for another symbol answers a different question, so it is an error and its values,
  // though right, do not count.
  elsewhere["targetSymbolId"] = "s2:y";
  const app::Result<json::Value> target = check(document, four, {{"conclusion", elsewhere}});
  ASSERT_FALSE(target);
  EXPECT_EQ(target.error().message, "The solution target and domain must match this context.");
  json::Value valueless = set;
  // Without the member there is no set to judge, which is an error and not a claim that there are
  // no solutions.
  valueless.erase("values");
  const app::Result<json::Value> empty = check(document, four, {{"conclusion", valueless}});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, "Provide the solution values.");
}

// Each call uses its own document and work counter, so its cost never shows in the counter a test
// passes to the comparison. The fixed scope "s" gives the symbol x the same identity in each line.
// The line must be one that calculates, as the result is dereferenced unchecked.
scalar::ScalarResult calculated(std::string_view line) {
  Document document;
  document.add({.text = std::string(line), .scope = "s"});
  scalar::Budget work;
  return *calculate_with_budget(document.snapshot.items.front(), document.snapshot.contexts.front(), work);
}

TEST(SharedComparisons, EquivalentSameMeaningAndSolutionValues) {
  struct Case {
    const char* first;
    const char* second;
    bool expected;
  };
  // "3 - 3x^2" is -3 times "x^2 - 1", so a negative factor still counts as equivalent. "0 = 0"
  // needs care: its coefficients are 0 times those of any line, yet it matches only itself. The
  // last pair shares the root 1 but not the other.
  const Case cases[] = {
      {"2x - 4 = 0", "x - 2 = 0", true},
      {"x - 2 = 0", "0 = 0", false},
      {"0 = 0", "0 = 0", true},
      {"x^2 - 1 = 0", "3 - 3x^2 = 0", true},
      {"x^2 - 1 = 0", "x^2 - x = 0", false},
  };
  for (const Case& c : cases) {
    scalar::Budget work;
    const app::Result<bool> answer = equivalent(calculated(c.first), calculated(c.second), work);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, c.expected) << c.first << " / " << c.second;
    // The charge is the same 4 for each pair, whether equivalent or not.
    EXPECT_EQ(work.charged(), 4U);
  }

  // An equation never means the same as an expression, and that is decided
  // without `equivalent`.
  scalar::Budget work;
  // The flags say whether the first and the second line are equations. Both lines have the
  // coefficients 0, 1 and -1, so only the flags can tell them apart.
  EXPECT_FALSE(*same_meaning(calculated("x - 1 = 0"), calculated("x - 1"), true, false, work));
  EXPECT_FALSE(*same_meaning(calculated("x - 1"), calculated("x - 1 = 0"), false, true, work));
  // Must come before the comparisons below, which share this counter. One call to `equivalent`
  // would already have charged 4.
  EXPECT_EQ(work.charged(), 0U);
  // Equal solution sets that are not proportional.
  EXPECT_TRUE(*same_meaning(calculated("x^2 = 4"), calculated("(x - 2)(x + 2) = 0"), true, true, work));
  // Neither equation has a real solution, and two empty sets are equal although the constants 1
  // and 4 differ.
  EXPECT_TRUE(*same_meaning(calculated("x^2 + 1 = 0"), calculated("x^2 + 4 = 0"), true, true, work));
  // The sets {-2, 2} and {2} overlap, but a shared solution is not enough.
  EXPECT_FALSE(*same_meaning(calculated("x^2 = 4"), calculated("x = 2"), true, true, work));

  // The repeated 1 is listed once, and the entry without "exact" is kept as "null" instead of
  // being skipped. The values are compared in their written form.
  const json::Value set = json::parse(R"({"values": [{"exact": 1}, {"exact": 1}, {}]})").value();
  EXPECT_EQ(solution_values(set), (std::vector<std::string>{"1", "null"}));
  // A missing "values" member gives no list at all, which callers can tell from an empty one.
  EXPECT_FALSE(solution_values(json::Value::object()).has_value());

  // The work counter bounds every check: a spent counter fails the charge.
  scalar::Budget spent;
  // The limit is inclusive: charging exactly `kLimit` still succeeds, and it is the next charge
  // that fails.
  ASSERT_TRUE(spent.charge(scalar::Budget::kLimit));
  // One is the right value for "x = 1", so the failure can only come from the spent counter, which
  // is passed on as an error.
  const app::Result<json::Value> checked = checked_value(calculated("x = 1"), Rational::one(), spent);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().code, "computation_limit");
}

}  // namespace
}  // namespace scalar_conclusion_test
}  // namespace lumaro::foundation::operations::testing
