// Checking a working step by the forms of its lines: the entry and its
// protocol with the result object, equivalence in a context, a line at a point,
// a system's one solution, graphs, and the budget each call makes on the
// injected clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "app/foundation/operations/forms.hpp"
#include "app/foundation/operations/step_checks.hpp"
#include "tests/app/scalar_operations_fixture.hpp"

namespace lumaro::foundation::operations::testing {
namespace {

namespace lines = algebra::lines;

// A clock that shows the same moment at every reading.
class StillClock final : public core::MonotonicClock {
 public:
  // Time measured between two readings is zero here, so a deadline set ahead of the first reading
  // is not reached, however long the check really takes.
  Monotonic monotonic() const override { return Monotonic{std::chrono::seconds(50)}; }
};

// A clock whose every reading after the first is three seconds later: the
// budget's deadline has passed by the first charge.
class JumpingClock final : public core::MonotonicClock {
 public:
  // The post-increment lets the first call alone see 0. That call answers 50 and later calls
  // answer 53, where the clock stays: it jumps once and does not keep running.
  Monotonic monotonic() const override {
    return Monotonic{std::chrono::seconds(readings_++ == 0 ? 50 : 53)};
  }

 private:
  // Mutable because the reading is a const method, yet it has to count. The count is not reset, so
  // a clock that has been read once no longer gives the early moment; each run that needs the jump
  // takes a new clock.
  mutable std::atomic<int> readings_{0};
};

// What one call of `by_forms` leaves behind. `handled` has three states: an error, true when the
// step was decided, and false when it was left undecided. `result` is the object the call wrote
// into, and is worth reading in the last two.
struct Outcome {
  app::Result<bool> handled;
  json::Value result;
};

// The inputs of `run`, filled by designated initializers. Those must follow the order of
// declaration, so moving a member here breaks the tests that name it. The default `result` has an
// outcome and no diagnostic, which `verdict` writes as a bare "-" if the check adds nothing.
struct Forms {
  std::string premise;
  json::Value arguments;
  json::Value result = json::Value{{"outcome", "unavailable"}};
  std::shared_ptr<const core::MonotonicClock> clock = core::steady_clock();
  scalar::Budget::Flag cancel = nullptr;
  std::vector<std::pair<std::string, json::Value>> given = {};
  // The context's symbols are the premise's, and these (read in its scope)
  // as bound arguments.
  std::string more_symbols = "";
};

// Builds a document of one line, so the fronts of its items and its contexts belong together.
// Everything is read in scope "s1": a letter x has the id "s1:x" in the premise, in the given
// values and in the added symbols alike.
Outcome run(const Forms& f) {
  Document document;
  document.add({.text = f.premise, .given = f.given, .scope = "s1"});
  Context& context = document.snapshot.contexts.edit().front();
  // The reading is dereferenced at once, so it needs text that can be read. An empty
  // `more_symbols` is replaced by "0" for that reason, and the guard below then ignores what was
  // read.
  const scalar::Interpretation more = *scalar::interpret(f.more_symbols.empty() ? "0" : f.more_symbols, "s1");
  if (!f.more_symbols.empty())
    for (scalar::Symbol s : more.symbols) {
      // The loop variable is a copy, so the role can be changed before the symbol joins the
      // context. Letters that came with the premise keep the role they were read with.
      s.role = "boundArgument";
      context.symbols.push_back(s);
    }
  // The check writes into a copy of the starting result. `f.result` stays as it was, and a test
  // can compare the two to see that nothing was touched. The `false` is a placeholder until the
  // call answers.
  Outcome out{false, f.result};
  scalar::Budget work(f.cancel);
  // The cancel flag travels in `work`, while the clock is an argument of its own. A test can
  // therefore stop a run by either one and leave the other at its default.
  out.handled = by_forms(document.snapshot.items.front(), context, f.arguments, out.result, notation::Notation::of(),
                         work, f.clock);
  return out;
}

json::Value args(std::string_view relation, std::string_view conclusion) {
  return json::Value{{"conclusion", conclusion}, {"relation", relation}};
}

std::string display(const json::Value& rational) { return json::from_value<Rational>(rational)->display(); }

// The witness, re-checked by substitution: at its values exactly one of the
// two lines holds, and its residuals are those of the lines there.
void recheck(std::string_view premise, std::string_view conclusion, const json::Value& witness) {
  // The trace puts both lines into the message of a failure below, which would otherwise not tell
  // which row of a table it belongs to.
  SCOPED_TRACE(std::string(premise) + " / " + std::string(conclusion));
  lines::Values values;
  for (const json::Value& v : witness.at("values"))
    values.emplace(v.at("symbolId").get<std::string>(), *json::from_value<Rational>(v.at("value")));
  // Without values there is no point to substitute, and the comparisons below would say nothing
  // about the witness. The assertion leaves this function only; the calling table goes on with its
  // next row.
  ASSERT_FALSE(values.empty());
  // Reads the line again from its text and evaluates it with a budget of its own, so the witness
  // is not compared with itself. For "2x + 4 = 0" and "x = 2" at x = -2 the residuals are 0 and -2
  // - 2 = -4. A line without a value at the point must have the residual null.
  auto weigh = [&](std::string_view line, const json::Value& residual) {
    const scalar::ScalarItem item = scalar::interpret(line, "s1")->item;
    algebra::Budget budget = algebra::Budget::default_();
    const lines::Sides sides = *lines::sides_at(item, values, budget);
    EXPECT_EQ(sides.value ? sides.value->json_value() : json::Value(nullptr), residual);
    return *lines::holds_at(item, values, budget);
  };
  const bool premise_holds = weigh(premise, witness.at("premiseResidual"));
  const bool conclusion_holds = weigh(conclusion, witness.at("conclusionResidual"));
  // An expression is neither true nor false, so its value is compared instead: "x^2 + 1" and "x^2
  // + 2" give 1 and 2 at x = 0. Looking at the premise is enough for the tables here, where a
  // refuted expression is paired with another expression.
  if (premise.find_first_of("=<>") == std::string_view::npos)  // two expressions take different values
    EXPECT_NE(witness.at("premiseResidual"), witness.at("conclusionResidual"));
  else
    EXPECT_NE(premise_holds, conclusion_holds);
}

// "outcome/claim/method" or "-diagnostic code" or "error code".
std::string verdict(const Outcome& o) {
  // The error is tested first because `*o.handled` may be read only when there is a value. An
  // undecided step gives "-" and its code, as in "-scope_required", or "-" alone when the
  // diagnostic is absent or null. A diagnostic without a code shows as "-?".
  if (!o.handled) return "error " + o.handled.error().code;
  if (!*o.handled) {
    const json::Value& d = o.result.value("diagnostic", json::Value());
    return d.is_null() ? "-" : "-" + d.value("code", std::string("?"));
  }
  return o.result.at("outcome").get<std::string>() + "/" + o.result.at("claim").get<std::string>() + "/" +
         o.result.at("method").get<std::string>();
}

// A row names its premise first, whichever relation is checked. The last two members matter for
// refuted rows; other rows leave them out and get the empty defaults.
struct Case {
  const char* premise;
  const char* relation;
  const char* conclusion;
  std::string expected;    // as `verdict` writes it
  const char* point = "";  // the witness's values "x,y" (or the first value), "" when none
  const char* flag = "";   // the witness's form flag
};

// Runs each row from the default result and checks the rules that hold for the whole table besides
// the row's own verdict. A wrong verdict ends the table at that row, because the members read
// afterwards depend on it.
void run_table(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.premise) + " " + c.relation + " " + c.conclusion);
    const Outcome o = run({.premise = c.premise, .arguments = args(c.relation, c.conclusion)});
    ASSERT_EQ(verdict(o), c.expected) << json::write(o.result);
    if (o.handled && *o.handled) { EXPECT_FALSE(o.result.contains("diagnostic")); }
    if (verdict(o).starts_with("established")) { EXPECT_TRUE(o.result.at("result").is_null()); }
    // A step that was not refuted must carry no witness. The row ends here, so a `point` or `flag`
    // written in such a row would not be looked at.
    if (!verdict(o).starts_with("refuted")) {
      EXPECT_FALSE(o.result.contains("witness"));
      continue;
    }
    const json::Value& witness = o.result.at("witness");
    if (*c.flag != '\0') { EXPECT_EQ(witness.at(c.flag), true); }
    std::string point;
    // The values are joined in the order the witness lists them, so "2,3" checks the order x, y as
    // well as the numbers. Fractions appear as `display` writes them.
    for (const json::Value& v : witness.at("values")) point += (point.empty() ? "" : ",") + display(v.at("value"));
    EXPECT_EQ(point, c.point);
    EXPECT_EQ(witness.at("targetSymbolId"), witness.at("values").at(0).at("symbolId"));
    // The relation need not be passed on, since each kind of refutation separates the two lines.
    // For "on", the point's own equations hold and the line fails; for "implies", the system holds
    // at its solution and the conclusion fails.
    recheck(c.premise, c.conclusion, witness);
  }
}

TEST(ByForms, TheEntryDecidesWhatIsChecked) {
  // The starting result carries a specific reason. Rows turned away at the entry must give back
  // this very object, so an added or rewritten member shows up as well as a changed code.
  const json::Value before{{"outcome", "unavailable"}, {"diagnostic", {{"code", "degree_unavailable"}}}};
  struct Entry {
    const char* name;
    json::Value arguments;
    std::string expected;
    bool untouched;
  };
  const Entry entries[] = {
      {"no relation is equivalence", {{"conclusion", "x = 2"}},
       "established/Equivalent solution sets in this context/rationalFormComparison", false},
      {"a number as relation is equivalence", {{"conclusion", "x = 2"}, {"relation", 7}},
       "established/Equivalent solution sets in this context/rationalFormComparison", false},
      {"a structured conclusion", {{"conclusion", {{"kind", "solutionSet"}}}}, "-degree_unavailable", true},
      {"no conclusion", json::Value::object(), "-degree_unavailable", true},
      {"a relation in another case", args("Equivalent", "x = 2"), "-degree_unavailable", true},
      {"an unknown relation", args("implied", "x = 2"), "-degree_unavailable", true},
      {"a rule for equivalence", {{"conclusion", "x = 2"}, {"rule", json::Value::object()}}, "-degree_unavailable",
       true},
      {"a rule for a point", {{"conclusion", "x = 2"}, {"relation", "on"}, {"rule", "add"}}, "-degree_unavailable",
       true},
      {"a null rule is no rule", {{"conclusion", "x = 2"}, {"rule", nullptr}},
       "established/Equivalent solution sets in this context/rationalFormComparison", false},
  };
  // "x = 2" is the correct solution of 2x - 4 = 0. When an equivalence row with that conclusion is
  // turned away, the cause is therefore its relation or its rule and not the mathematics.
  for (const Entry& e : entries) {
    const Outcome o = run({.premise = "2x - 4 = 0", .arguments = e.arguments, .result = before});
    EXPECT_EQ(verdict(o), e.expected) << e.name;
    if (e.untouched) { EXPECT_EQ(o.result, before) << e.name; }
  }

  // A conclusion that does not read leaves its reading error as the reason,
  // whatever the relation.
  for (const char* relation : {"equivalent", "on", "through", "implies", "graph"}) {
    // The relations that start from a point or a system get a premise with one solution, x = 2 and
    // y = 1; the others get a line. The premise then suits the relation, and the conclusion is
    // what fails to read.
    const char* premise = std::string_view(relation) == "through" || std::string_view(relation) == "implies"
                              ? "x + y = 3 ∧ x - y = 1"
                              : "y = x + 1";
    const Outcome o = run({.premise = premise, .arguments = args(relation, "x = = 2"), .result = before});
    ASSERT_TRUE(o.handled) << relation;
    EXPECT_FALSE(*o.handled) << relation;
    // A reading error replaces even a specific earlier reason. This differs from a new symbol,
    // whose message gives way to such a reason, as `EquivalenceDetails` shows.
    EXPECT_NE(o.result.at("diagnostic").at("code"), "degree_unavailable") << relation;
    EXPECT_EQ(o.result.at("outcome"), "unavailable") << relation;
  }
}

// A reason gives way when its code is exactly "relation_unavailable", or when there is no
// diagnostic or a null one. A diagnostic whose code is missing or is a number still counts as a
// reason and stands.
TEST(ByForms, ReasonStandsAndSidesObjects) {
  EXPECT_FALSE(reason_stands({{"diagnostic", {{"code", "relation_unavailable"}}}}));
  EXPECT_TRUE(reason_stands({{"diagnostic", {{"message", "x"}}}}));
  EXPECT_TRUE(reason_stands({{"diagnostic", {{"code", 3}}}}));
  EXPECT_TRUE(reason_stands({{"diagnostic", {{"code", "degree_unavailable"}}}}));
  EXPECT_FALSE(reason_stands({{"diagnostic", nullptr}}));
  EXPECT_FALSE(reason_stands(json::Value::object()));

  // `holds` is left unset here. The joiner and the relation are filled in all the same, to show
  // that they stay out of the JSON as long as the truth of the line is not known. A missing right
  // side makes `defined` false and is written as null.
  lines::Sides unknown;
  unknown.relations.push_back({"eq", Rational::one(), std::nullopt, false});
  unknown.joiner = "and";
  unknown.left = Rational::one();
  EXPECT_EQ(json::write(sides_json(unknown)),
            R"({"defined":false,"left":{"denominator":"1","numerator":"1"},"right":null})");
  // The same sides with a truth value and a notation now write their joiner and relations too.
  // `defined` stays false, because the right side is still missing: a line can be known not to
  // hold without having both values.
  lines::Sides known = unknown;
  known.holds = false;
  known.notation = "1";
  EXPECT_EQ(json::write(sides_json(known)),
            R"({"defined":false,"holds":false,"joiner":"and","left":{"denominator":"1","numerator":"1"},)"
            R"("notation":"1","relations":[{"holds":false,"left":{"denominator":"1","numerator":"1"},)"
            R"("operator":"eq","right":null}],"right":null})");
}

TEST(ByForms, EquivalenceInTheContext) {
  // Relations and plain expressions are established under different claims, equivalent solution
  // sets and identical expressions. Among the refuted rows, -2 is the premise's root, which "x =
  // 2" does not share, and 0 is a value where x^2 + 1 and x^2 + 2 give 1 and 2.
  run_table({
      {"2x + 4 = 0", "equivalent", "x = -2",
       "established/Equivalent solution sets in this context/rationalFormComparison"},
      {"(x + 1)^2", "equivalent", "x^2 + 2x + 1",
       "established/Identical expressions in this context/rationalFormComparison"},
      // Conditions joined together are a set of values, as an equation is.
      {"x^2 = 9 ∧ x ≠ 3", "equivalent", "x = -3",
       "established/Equivalent solution sets in this context/rationalFormComparison"},
      {"x > 2", "equivalent", "x - 2 > 0",
       "established/Equivalent solution sets in this context/rationalFormComparison"},
      {"2x + 4 = 0", "equivalent", "x = 2", "refuted/The proposed equivalence/counterexample", "-2"},
      {"x^2 + 1", "equivalent", "x^2 + 2", "refuted/The proposed equivalence/counterexample", "0"},
      // outside the premise's domain: x = 0 makes the premise undefined
      {"x^2 / x = 0", "equivalent", "x = 0", "refuted/The proposed equivalence/counterexample", "0"},
      {"2x + 4 = 0", "equivalent", "y = -2", "-scope_required"},
  });
}

TEST(ByForms, EquivalenceDetails) {
  // An earlier specific reason stands against a new symbol; the neutral one
  // is replaced.
  const json::Value specific{{"outcome", "unavailable"}, {"diagnostic", {{"code", "degree_unavailable"}}}};
  // The context lists x and not t, so the conclusion brings in a new symbol. The same step is run
  // twice with different earlier reasons, which makes the earlier reason the one thing that
  // decides between the two results.
  Outcome kept = run({.premise = "x = 1", .arguments = args("equivalent", "t = 1"), .result = specific});
  EXPECT_EQ(kept.result, specific);
  const json::Value neutral{{"outcome", "unavailable"}, {"diagnostic", {{"code", "relation_unavailable"}}}};
  Outcome replaced = run({.premise = "x = 1", .arguments = args("equivalent", "t = 1"), .result = neutral});
  EXPECT_EQ(replaced.result.at("diagnostic"),
            (json::Value{{"code", "scope_required"},
                         {"message", "A new symbol needs an explicit context before this step can be checked."}}));

  // A letter the context lists is admitted; the given values go into both
  // lines, the later of two for one symbol.
  const Outcome given = run({.premise = "x + a = 5",
                             .arguments = args("equivalent", "x = 3"),
                             .given = {{"a", rational("1")}, {"a", rational("2")}}});
  // The second value of a is the one used: x + 2 = 5 gives x = 3. With the first value the root
  // would be 4 and the step would be refuted.
  EXPECT_EQ(verdict(given), "established/Equivalent solution sets in this context/rationalFormComparison");
  const Outcome other = run({.premise = "x + a = 5",
                             .arguments = args("equivalent", "x = 3"),
                             .given = {{"a", rational("2")}, {"a", rational("1")}}});
  // With the order turned round a is 1, so x + 1 = 5 has the root 4 and "x = 3" fails. Together
  // with the run above this shows that position decides, not the size of the value.
  EXPECT_EQ(verdict(other), "refuted/The proposed equivalence/counterexample");

  // A given value without a symbol id is a malformed context.
  Document document;
  document.add({.text = "x + a = 5", .scope = "s1"});
  // A copy of the context is changed by hand, because `Document::add` writes a symbol id into
  // every given value and so cannot produce this case.
  Context context = document.snapshot.contexts.front();
  context.given_values.push_back(json::Value{{"value", rational("2")}});
  json::Value result = json::Value::object();
  scalar::Budget work;
  const app::Result<bool> malformed = by_forms(document.snapshot.items.front(), context, args("equivalent", "x = 3"),
                                               result, notation::Notation::of(), work);
  ASSERT_FALSE(malformed);
  EXPECT_EQ(malformed.error().code, "invalid_request");
  EXPECT_EQ(malformed.error().message, "Missing symbolId.");
  // Now the symbol id is present, but the value is the bare text "2" where an object with
  // numerator and denominator is expected. The failure comes from reading the value, and its code
  // changes from "invalid_request" to "invalid_data".
  context.given_values.back() = json::Value{{"symbolId", "s1:a"}, {"value", "2"}};
  const app::Result<bool> unreadable = by_forms(document.snapshot.items.front(), context,
                                                args("equivalent", "x = 3"), result, notation::Notation::of(), work);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().code, "invalid_data");

  // A context symbol of a bound argument admits the letter whatever its role.
  const Outcome bound = run({.premise = "x = 1", .arguments = args("equivalent", "x = t"), .more_symbols = "t"});
  // "x = 1" and "x = t" need not be decided either way. What is checked is that the letter t, now
  // in the context, is no longer the reason for stopping.
  EXPECT_NE(verdict(bound), "-scope_required");
}

TEST(ByForms, EquivalenceComparisons) {
  const json::Value neutral{{"outcome", "unavailable"}, {"diagnostic", {{"code", "relation_unavailable"}}}};
  const json::Value specific{{"outcome", "unavailable"}, {"diagnostic", {{"code", "degree_unavailable"}}}};
  struct Row {
    const char* name;
    const char* premise;
    json::Value arguments;
    json::Value before;
    std::string expected;  // verdict; "kept" when the result is left as it was
    const char* witness;   // the exact comparison's witness notation, "" when none
  };
  // The pairs of rows differ in one argument. On [0, \pi] the solutions of sen(x) = 0 are just 0
  // and \pi, so the conclusion is right; without a usable interval 2\pi also solves the premise
  // and refutes it. For x^2 = 2 the witness is a root that no rational can express, hence a
  // notation instead of values.
  const Row rows[] = {
      {"a final answer is weighed as a set", "2x > 4", {{"conclusion", "x = 3"}, {"answer", true}}, neutral,
       "refuted/The proposed equivalence/counterexample", ""},
      {"\"true\" as text is no final answer", "2x > 4", {{"conclusion", "x = 3"}, {"answer", "true"}}, neutral,
       "-relation_unavailable", ""},
      {"a periodic family's letter needs no context", "sen(x) = 0", {{"conclusion", "x = k\\pi"}}, neutral,
       "established/Equivalent solution sets in this context/rationalFormComparison", ""},
      {"within an interval", "sen(x) = 0",
       {{"conclusion", "x = 0 ∨ x = \\pi"}, {"interval", "x \\in [0, \\pi]"}}, neutral,
       "established/Equivalent solution sets in this context/rationalFormComparison", ""},
      {"an unreadable interval falls back to the lines", "sen(x) = 0",
       {{"conclusion", "x = 0 ∨ x = \\pi"}, {"interval", "nonsense"}}, neutral,
       "refuted/The proposed equivalence/exactSolutionSetComparison", "2\\pi"},
      {"an exact root as witness", "x^2 = 2", {{"conclusion", "x^2 = 2.0001"}}, neutral,
       "refuted/The proposed equivalence/exactSolutionSetComparison", "-\\sqrt{2}"},
      {"check_unavailable replaces the neutral reason", "x^2 - 1 = 0", {{"conclusion", "x^2 - 1"}}, neutral,
       "-check_unavailable", ""},
      {"check_unavailable leaves a specific reason", "x^2 - 1 = 0", {{"conclusion", "x^2 - 1"}}, specific, "kept",
       ""},
  };
  for (const Row& r : rows) {
    const Outcome o = run({.premise = r.premise, .arguments = r.arguments, .result = r.before});
    if (r.expected == "kept") {
      EXPECT_EQ(o.result, r.before) << r.name;
      continue;
    }
    EXPECT_EQ(verdict(o), r.expected) << r.name << " " << json::write(o.result);
    if (*r.witness != '\0') {
      EXPECT_EQ(o.result.at("witness").at("notation"), r.witness) << r.name;
      EXPECT_EQ(o.result.at("witness").at("solves"), "premise") << r.name;
    }
  }

  // An empty counterexample still has all its members.
  EXPECT_EQ(json::write(forms::counterexample({}, lines::Sides{}, lines::Sides{})),
            R"({"conclusionResidual":null,"conclusionSides":{"defined":false,"left":null,"right":null},)"
            R"("premiseResidual":null,"premiseSides":{"defined":false,"left":null,"right":null},)"
            R"("targetSymbolId":null,"value":null,"values":[]})");
}

// Here a is 1. An expression and a single relation have it put in, on both sides of the relation,
// while a joined line comes back unchanged. The comparison goes through `latex()`, against a line
// read from the expected text.
TEST(ByForms, WithGivens) {
  const lines::Values givens{{"s1:a", Rational::one()}};
  const auto read = [](std::string_view line) { return scalar::interpret(line, "s1")->item; };
  EXPECT_EQ(with_givens(read("x + a"), givens).latex(), read("x + 1").latex());
  EXPECT_EQ(with_givens(read("x + a = a"), givens).latex(), read("x + 1 = 1").latex());
  EXPECT_EQ(with_givens(read("x = a ∧ y = a"), givens).latex(), read("x = a ∧ y = a").latex());
  EXPECT_EQ(with_givens(read("x + a"), {}).latex(), read("x + a").latex());
}

TEST(ByForms, PointsAndSystems) {
  // The point has to be the one solution of its system, so x + y = 1 with x + y = 2 (none) or with
  // 2x + 2y = 2 (many) gives no point. For "implies" the system's solution is (2, 1): x > 1 and y
  // < 2 hold there and y = 2 does not. A system without one solution yields "-" with no reason
  // added.
  run_table({
      {"y = x + 1", "on", "x = 2 ∧ y = 3", "established/The line holds at the point/pointOnLine"},
      {"y = x", "on", "x = 2 ∧ y = 3", "refuted/The point on the line/counterexample", "2,3", "point"},
      {"y = x", "on", "x + y = 1 ∧ x + y = 2", "-point_required"},  // no solution
      {"y = x", "on", "x + y = 1 ∧ 2x + 2y = 2", "-point_required"},  // infinitely many
      {"y = x", "on", "x = 2", "-point_required"},
      // outside the line's domain: no value at x = 0
      {"y = 1/x", "on", "x = 0 ∧ y = 1", "refuted/The point on the line/counterexample", "0,1", "point"},
      {"x = 0 ∧ y = 1", "through", "y = 1/x", "refuted/The line passes through the point/counterexample", "0,1",
       "through"},
      {"3 = 3", "on", "x = 2 ∧ y = 3", "-scope_required"},
      {"y = z", "on", "x = 2 ∧ y = 3", "-scope_required"},
      {"x = 2 ∧ y = 3", "through", "y = x + 1", "established/The line passes through the point/throughPoint"},
      {"x = 2 ∧ y = 3", "through", "y = 2x", "refuted/The line passes through the point/counterexample", "2,3",
       "through"},
      {"y = 2x + 1", "through", "y = x", "-point_required"},
      {"x = 2 ∧ y = 3", "through", "z = x + 1", "-scope_required"},
      {"x + y = 3 ∧ x - y = 1", "implies", "x = 2",
       "established/The system implies the conclusion: it holds at the system's one solution/systemSolution"},
      {"x + y = 3 ∧ x - y = 1", "implies", "x > 1 ∧ y < 2",
       "established/The system implies the conclusion: it holds at the system's one solution/systemSolution"},
      {"x + y = 3 ∧ x - y = 1", "implies", "y = 2", "refuted/The proposed implication/counterexample", "2,1",
       "system"},
      {"x + y = 3 ∧ x - y = 1", "implies", "x + y", "-scope_required"},
      {"x + y = 3 ∧ x - y = 1", "implies", "t = 1", "-scope_required"},
      {"x + y = 1 ∧ x + y = 2", "implies", "x = 2", "-"},       // no solution
      {"x + y = 1 ∧ 2x + 2y = 2", "implies", "x = 2", "-"},     // infinitely many
  });

  // A system with many solutions leaves the result as it was.
  const json::Value before{{"outcome", "unavailable"}, {"diagnostic", {{"code", "degree_unavailable"}}}};
  const Outcome same = run({.premise = "x + y = 1 ∧ 2x + 2y = 2", .arguments = args("implies", "x = 2"),
                            .result = before});
  EXPECT_EQ(same.result, before);
  // The witness of a point lists x before y.
  const Outcome off = run({.premise = "y = x", .arguments = args("on", "x = 2 ∧ y = 3")});
  // In y = x at (2, 3) the left side is y, so the sides are 3 and 2 and the residual is 3 - 2 = 1.
  // The witness's own `value` is that of its first symbol, x, and not the residual.
  const json::Value& witness = off.result.at("witness");
  EXPECT_EQ(witness.at("targetSymbolId"), "s1:x");
  EXPECT_EQ(display(witness.at("value")), "2");
  EXPECT_EQ(witness.at("values").size(), 2u);
  EXPECT_EQ(display(witness.at("premiseSides").at("left")), "3");
  EXPECT_EQ(display(witness.at("premiseSides").at("right")), "2");
  EXPECT_EQ(display(witness.at("premiseResidual")), "1");
}

TEST(ByForms, Graphs) {
  const char* kRefuted = "refuted/The line is the graph of the equation/counterexample";
  const char* kSame = "established/The line is the graph of the equation/sameGraph";
  // The probe looks for an x where the two graphs part. y = x^2 and y = x agree at 0 and at 1 and
  // differ at -1, which gives (-1, 1). Three probes are enough, since two different functions of
  // degree two at most agree in at most two places. For x = 2 the premise has no y at x = 0, so
  // the point is taken from y = 3.
  run_table({
      {"y = 2x + 1", "graph", "2x - y + 1 = 0", kSame},
      {"y = 2x + 1", "graph", "y = 2x + 3", kRefuted, "0,1", "graph"},  // parallel, on the premise
      {"y = x", "graph", "y = -x", kRefuted, "1,1", "graph"},          // crossing at x = 0
      {"x = 2", "graph", "y = 3", kRefuted, "0,3", "graph"},           // on the conclusion
      {"y = x^2", "graph", "y = x^2", kSame},
      {"y = x^2 - 1", "graph", "y = (x - 1)(x + 1)", kSame},
      // a quadratic probed at 0, then 1, then −1
      {"y = x^2", "graph", "y = x^2 + 1", kRefuted, "0,0", "graph"},
      {"y = x^2", "graph", "y = x^2 + x", kRefuted, "1,1", "graph"},
      {"y = x^2", "graph", "y = x", kRefuted, "-1,1", "graph"},
      {"y = x^2 + 2", "graph", "y = 2x^2 + 2", kRefuted, "1,3", "graph"},
      {"y = x^3", "graph", "y = x^2", "-line_required"},
      {"y = 1/x", "graph", "y = x", "-line_required"},  // no function of degree two at most
      {"x + y < 3", "graph", "y = 3 - x", "-line_required"},
      {"y = x + 1", "graph", "y - 1", "-line_required"},
      {"y >= x", "graph", "y = x", "-line_required"},
      {"b = a + 1", "graph", "b = a + 1", "-scope_required"},
  });
  const Outcome messages = run({.premise = "y = x^3", .arguments = args("graph", "y = x^2")});
  EXPECT_EQ(messages.result.at("diagnostic").at("message"),
            "Only functions of the second degree at most are weighed as graphs.");
}

TEST(ByForms, YOnALine) {
  const auto read = [](std::string_view line) { return scalar::interpret(line, "s1")->item; };
  algebra::Budget budget = algebra::Budget::default_();
  const Rational two = *Rational::make("2", "1");
  // At x = 2 the line gives 2y = 3, so y = 3/2. The outer result reports whether the calculation
  // worked, and the inner optional whether there is one y. The next two lines succeed with an
  // empty optional, which is not an error.
  EXPECT_EQ(*y_on(read("2y = x + 1"), "s1:x", two, "s1:y", budget), Rational::make("3", "2").value());
  EXPECT_EQ(*y_on(read("x = 2"), "s1:x", two, "s1:y", budget), std::nullopt);    // vertical
  EXPECT_EQ(*y_on(read("y = 1/(x - 2)"), "s1:x", two, "s1:y", budget), std::nullopt);  // undefined
}

TEST(ByForms, EachCallHasABudgetOnTheInjectedClock) {
  // A clock that never moves decides as the process's clock does.
  const std::vector<std::pair<std::string, json::Value>> checks = {
      {"2x + 4 = 0", args("equivalent", "x = 2")},
      {"y = x", args("on", "x = 2 ∧ y = 3")},
      {"x = 2 ∧ y = 3", args("through", "y = 2x")},
      {"x + y = 3 ∧ x - y = 1", args("implies", "y = 2")},
      {"y = x^2", args("graph", "y = x^2 + x")},
  };
  for (const auto& [premise, arguments] : checks) {
    // This run takes the default clock from `Forms`, so its result serves as the reference for the
    // frozen one.
    const Outcome steady = run({.premise = premise, .arguments = arguments});
    const Outcome still =
        run({.premise = premise, .arguments = arguments, .clock = std::make_shared<StillClock>()});
    ASSERT_TRUE(steady.handled && still.handled) << premise;
    EXPECT_EQ(steady.result, still.result) << premise;
    // Each of these steps can be decided. Without this line two results left equally undecided
    // would also compare equal.
    EXPECT_TRUE(*still.handled) << premise;
  }

  // Past the deadline every engine step fails: the point, system and graph
  // checks fail with the limit; the comparison of an equivalence answers it
  // as its reason for leaving the step undecided.
  for (const auto& [premise, arguments] : checks) {
    const json::Value before{{"outcome", "unavailable"}};
    // The clock is made anew for each step. A shared one would already stand at 53 when the second
    // step read it first, and the deadline would then be set from the later moment and not be
    // passed.
    const Outcome late = run(
        {.premise = premise, .arguments = arguments, .result = before, .clock = std::make_shared<JumpingClock>()});
    if (arguments.at("relation") == "equivalent") {
      ASSERT_TRUE(late.handled) << premise;
      EXPECT_FALSE(*late.handled);
      EXPECT_EQ(late.result.at("outcome"), "unavailable");
      EXPECT_EQ(late.result.at("diagnostic").at("code"), "computation_limit");
      continue;
    }
    ASSERT_FALSE(late.handled) << premise;
    EXPECT_EQ(late.handled.error().code, "computation_limit") << premise;
  }
}

TEST(ByForms, ACancelledRunStopsInsideTheCheck) {
  // The flag is raised before the run begins, so no second thread or timing is needed: the check
  // meets it when it first looks.
  auto flag = std::make_shared<std::atomic<bool>>(true);
  for (const auto& [premise, arguments] : std::vector<std::pair<std::string, json::Value>>{
           {"2x + 4 = 0", args("equivalent", "x = 2")},
           {"x + y = 3 ∧ x - y = 1", args("implies", "y = 2")},
           {"y = x^2", args("graph", "y = x^2 + x")}}) {
    const Outcome o = run({.premise = premise, .arguments = arguments, .cancel = flag});
    // Cancellation is an error for the equivalence too, unlike the time limit, which that relation
    // turns into a reason for an undecided step.
    ASSERT_FALSE(o.handled) << premise;
    EXPECT_EQ(o.handled.error().code, "canceled") << premise;
  }
}

TEST(ByForms, WiredIntoTheStepChecks) {
  Document document;
  document.add({.text = "y = x", .scope = "s1"});
  json::Value result = json::Value::object();
  scalar::Budget work;
  // The call goes through the `step_checks` entry instead of the function used above. The point
  // (2, 2) lies on y = x, so the method name shows that the forms check answered behind that
  // entry.
  const app::Result<bool> handled =
      step_checks::by_forms(document.snapshot.items.front(), document.snapshot.contexts.front(),
                            args("on", "x = 2 ∧ y = 2"), result, notation::Notation::of(), work);
  ASSERT_TRUE(handled);
  EXPECT_TRUE(*handled);
  EXPECT_EQ(result.at("method"), "pointOnLine");
}

TEST(ByForms, ThroughTheOperationRunner) {
  struct Step {
    const char* premise;
    json::Value arguments;
    std::string expected;  // outcome and method or diagnostic code
  };
  const Step steps[] = {
      {"y = x + 1", args("on", "x = 2 ∧ y = 3"), "established pointOnLine"},
      {"y = x + 1", args("on", "x = 2 ∧ y = 2"), "refuted counterexample"},
      {"x + y = 3 ∧ x - y = 1", args("implies", "x = 2"), "established systemSolution"},
      {"y = 2x + 1", args("graph", "y = 2x + 3"), "refuted counterexample"},
  };
  for (const Step& s : steps) {
    Document document;
    // An empty target leaves the context without a target symbol, so these relations have to work
    // without one. The returned ids are what the runner uses to find the item in the snapshot.
    const json::Value item = document.add({.text = s.premise, .target = "", .scope = "s1"});
    const app::Result<json::Value> answer = document.run(item, "check_identity", s.arguments);
    ASSERT_TRUE(answer) << text(answer);
    const json::Value& a = *answer;
    // An undecided answer may have no method, and then the diagnostic's code takes its place. A
    // failing row thus prints its reason instead of stopping on a missing member.
    const std::string got = a.at("outcome").get<std::string>() + " " +
                            (a.contains("method") ? a.at("method").get<std::string>()
                                                  : a.value("diagnostic", json::Value::object()).value("code", ""));
    EXPECT_EQ(got, s.expected) << s.premise << " " << json::write(a);
  }
}

}  // namespace
}  // namespace lumaro::foundation::operations::testing
