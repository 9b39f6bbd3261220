// The step judge and the reading of values stated and put in, against a
// notebook played by the test: how a thread moves on (carried, returns, wrong
// again), what a right and a wrong line show, the lines only the engine's
// flags make right, a notebook that disagrees with itself, and every way a
// refuted line can turn out to state or put in a value.
#include <gtest/gtest.h>

#include "app/marker/judge.hpp"
#include "app/marker/values.hpp"
#include "core/compute/put_in.hpp"
#include "core/reading/reading.hpp"
#include "tests/app/marker/fake_notebook.hpp"

namespace lumaro::service::marker {
namespace judge_test {
namespace {

using testing::FakeNotebook;
using testing::now;
using testing::Sent;

// Takes the texts by value so that each can be moved out. A line's place in the list is the index
// that marks, threads and expected sources use below.
std::vector<LineIn> lines_of(std::vector<std::string> texts) {
  std::vector<LineIn> out;
  for (std::string& text : texts) out.push_back(LineIn{std::move(text)});
  return out;
}

// Wraps a bare id into the whole item value, so that expected premises can be compared with `==`.
// In the ids below, "i0" and "i1" are items the notebook starts with, "c0" is the first step
// recorded, and "g1" or "g2" is a line given during judging, numbered on from the starting items.
json::Value item(const std::string& id) { return FakeNotebook::item(id); }

// A thread standing on line `against` (item i<against>), its last sound line
// `sound` (item i<sound>).
Thread thread_on(std::size_t against, std::size_t sound) {
  // With `against` equal to `sound` the thread has no separate alternative: premise and last sound
  // line are the same item. With different numbers it stands on a wrong line and remembers the
  // sound one above it.
  Thread thread;
  thread.premise = item("i" + std::to_string(against));
  thread.against = against;
  thread.alternative = item("i" + std::to_string(sound));
  thread.alternative_line = sound;
  thread.id = 0;
  thread.judged = true;
  thread.searchable = true;
  return thread;
}

// Scripted both as the notebook's stored answer and as the answer handed to `judge`. The target
// "s:x" is expected to come out in the mark as the plain symbol "x".
const json::Value kWitness = {{"value", 2}, {"targetSymbolId", "s:x"}};

// Keeps the marks and the thread next to the status, so that a test can also check what a failed
// call left untouched.
struct Judged {
  app::Status status;
  std::vector<Mark> marks;
  Thread thread;
};

// Runs one judging step to its end. `outcome` is what the notebook already said about this line
// against the thread's premise, so each test must pass the outcome it means to script; `answer` is
// the full reply behind it and may be left empty.
Judged judged(FakeNotebook& notebook, Engine& engine, const std::vector<LineIn>& lines, std::string conclusion,
              std::size_t line, std::string outcome, Thread thread, json::Value answer = json::Value::object()) {
  // One default mark per line, because `judge` is given the whole list and the index of the line
  // to fill. The thread is moved in here and then changed in place, so the caller reads the new
  // state from the result.
  Judged out{app::Status{}, std::vector<Mark>(lines.size()), std::move(thread)};
  out.status = now(judge(engine, lines, out.marks, std::move(conclusion), line, std::move(outcome),
                         std::move(answer), out.thread));
  (void)notebook;
  return out;
}

// ---- how the thread moves on ---------------------------------------------------------

TEST(JudgeStep, AStepThatHoldsAgainstAWrongLineIsCarried) {
  // The first line gives 2x = 4, so 2x = 16 is wrong. x = 8 follows from it all the same (16 / 2 =
  // 8), which makes the last step right against a wrong line.
  const auto lines = lines_of({"2x + 6 = 10", "2x = 16", "x = 8"});
  FakeNotebook notebook(2);
  notebook.check("i1", "x = 8", "established");
  Engine engine = notebook.engine();
  Judged j = judged(notebook, engine, lines, "x = 8", 2, "established", thread_on(1, 0));
  ASSERT_TRUE(j.status.has_value()) << j.status.error().message;
  const Mark& mark = j.marks[2];
  EXPECT_EQ(mark.verdict, Verdict::Ok);
  EXPECT_TRUE(mark.carried);
  EXPECT_FALSE(mark.returns);
  EXPECT_EQ(mark.against, 1U);
  EXPECT_EQ(mark.thread, 0U);
  // The sound line stays; the thread now stands on this line.
  EXPECT_EQ(j.thread.premise, item("c0"));
  EXPECT_EQ(j.thread.against, 2U);
  EXPECT_EQ(j.thread.alternative, item("i0"));
  EXPECT_EQ(j.thread.alternative_line, 0U);
  // No question about the sound line was asked.
  for (const Sent& s : notebook.sent)
    if (s.name == "run_math_operation") {
      // The outcome against the wrong line already settles the step, so a question put to i0 would
      // be wasted.
      EXPECT_NE(s.args["item"]["itemId"], "i0");
    }
}

TEST(JudgeStep, AStepThatHoldsOnlyAgainstTheSoundLineReturnsToIt) {
  const auto lines = lines_of({"2x + 6 = 10", "2x = 16", "2x = 4"});
  FakeNotebook notebook(2);
  notebook.check("i1", "2x = 4", "refuted", {{"witness", kWitness}});
  notebook.check("i0", "2x = 4", "established");
  Engine engine = notebook.engine();
  Judged j = judged(notebook, engine, lines, "2x = 4", 2, "refuted", thread_on(1, 0));
  ASSERT_TRUE(j.status.has_value());
  const Mark& mark = j.marks[2];
  EXPECT_EQ(mark.verdict, Verdict::Ok);
  EXPECT_TRUE(mark.returns);
  EXPECT_FALSE(mark.carried);
  EXPECT_EQ(mark.against, 0U);
  EXPECT_EQ(j.thread.premise, item("c0"));
  // Premise and alternative meet again on the new line: the fault is behind the thread, and later
  // lines have only this one to be checked against.
  EXPECT_EQ(j.thread.alternative, item("c0"));
  EXPECT_EQ(j.thread.alternative_line, 2U);
  // The step was recorded against the sound line.
  std::size_t appended = 0;
  // The count after the loop matters: without it the check inside would pass when no step was
  // recorded at all.
  for (const Sent& s : notebook.sent)
    if (s.name == "append_working_step") {
      EXPECT_EQ(s.args["payload"]["item"], item("i0"));
      ++appended;
    }
  EXPECT_EQ(appended, 1U);
}

TEST(JudgeStep, AWrongStepShowsItsWitnessSlipCorrectedStepsAndWorth) {
  // Moving 6 across without changing its sign gives 10 + 6 = 16, where the right line is 2x = 10 -
  // 6.
  const auto lines = lines_of({"2x + 6 = 10", "2x = 16"});
  FakeNotebook notebook(1);
  notebook.check("i0", "2x = 16", "refuted", {{"witness", kWitness}});
  notebook.slips[{"i0", "2x = 16"}] = {{"kind", "moved-keeps-sign"}, {"right", "2x = 10 - 6"}};
  notebook.check("i0", "2x = 10 - 6", "established");
  // The triple braces make `links` a list holding one object. With one pair fewer it would be the
  // object itself, and reading `links[0]` would fail.
  notebook.chains[{"i0", "2x = 10 - 6"}] = {{"links", {{{"line", "2x = 4"}}}}};
  notebook.check("i0", "2x = 4", "established");
  Engine engine = notebook.engine();
  // The witness travels in the answer here, which is why the list of questions at the end holds no
  // second check of "2x = 16".
  Judged j = judged(notebook, engine, lines, "2x = 16", 1, "refuted", thread_on(0, 0), {{"witness", kWitness}});
  ASSERT_TRUE(j.status.has_value());
  const Mark& mark = j.marks[1];
  EXPECT_EQ(mark.verdict, Verdict::Wrong);
  EXPECT_FALSE(mark.carried);
  EXPECT_EQ(mark.against, 0U);
  ASSERT_TRUE(mark.witness.has_value());
  EXPECT_EQ(mark.witness->symbol, "x");
  EXPECT_EQ(mark.slip["right"], "2x = 10 - 6");
  EXPECT_EQ(mark.steps, (json::Value{{"links", {{{"line", "2x = 4"}}}}}));
  // The corrected step is explained from the right line, for the learner's own.
  ASSERT_EQ(notebook.count("run_math_operation", "small_steps"), 1U);
  for (const Sent& s : notebook.sent)
    if (s.name == "run_math_operation" && s.args["operation"]["id"] == "small_steps") {
      // The chain runs from i0 to the right line, but the learner's wrong line goes along as
      // `student`.
      EXPECT_EQ(s.args["arguments"]["student"], "2x = 16");
    }
  // A relation is worth its solutions.
  EXPECT_EQ(mark.worth["kind"], "solutions");
  EXPECT_FALSE(mark.rule.has_value());
  // The thread stands on the wrong line and keeps the sound one; no question
  // about an alternative was asked (the thread had none).
  EXPECT_EQ(j.thread.premise, item("c0"));
  EXPECT_EQ(j.thread.against, 1U);
  // Premise and alternative were both i0 before this step. A wrong line splits them: the premise
  // moves on, the sound line stays.
  EXPECT_EQ(j.thread.alternative, item("i0"));
  EXPECT_EQ(j.thread.alternative_line, 0U);
  // The order counts: first the slip's right line is confirmed against the premise, then the link
  // of the chain that explains it.
  EXPECT_EQ(notebook.asked("check_identity"), (std::vector<std::string>{"2x = 10 - 6", "2x = 4"}));
}

TEST(JudgeStep, WhatAWrongLineIsWorthAndWhenItsSlipExplainsNothing) {
  struct Case {
    std::string what;
    std::string premise, line;
    json::Value slip;
    std::string worth_kind;
    bool steps_asked;
  };
  // Each line is false: 2x + 3 + 3 is 2x + 6, not 2x + 7, and 2x = 6 gives x = 3, not 2, 4 or 5.
  // An expression has no solutions to show, so its worth is of another kind than an equation's.
  const std::vector<Case> table = {
      {"an expression is expanded", "2x + 3 + 3", "2x + 7", nullptr, "expression", false},
      {"an equation is solved", "2x = 6", "x = 2", nullptr, "solutions", false},
      {"an excluded value kept names no right steps", "2x = 6", "x = 4",
       {{"kind", "excluded-kept"}, {"right", "x = 3"}}, "solutions", false},
      {"a slip without a right line", "2x = 6", "x = 5", {{"kind", "divided-one-side"}}, "solutions", false},
  };
  for (const Case& c : table) {
    const auto lines = lines_of({c.premise, c.line});
    FakeNotebook notebook(1);
    notebook.check("i0", c.line, "refuted", {{"witness", kWitness}});
    // Makes the right line of the excluded-value row provable, so that the missing steps there
    // come from the kind of slip and not from a failed check.
    notebook.check("i0", "x = 3", "established");
    if (!c.slip.is_null()) notebook.slips[{"i0", c.line}] = c.slip;
    Engine engine = notebook.engine();
    // No answer is passed, so the witness expected below has to come from the one scripted for i0.
    Judged j = judged(notebook, engine, lines, c.line, 1, "refuted", thread_on(0, 0));
    ASSERT_TRUE(j.status.has_value()) << c.what;
    const Mark& mark = j.marks[1];
    EXPECT_EQ(mark.verdict, Verdict::Wrong) << c.what;
    EXPECT_TRUE(mark.witness.has_value()) << c.what;
    EXPECT_EQ(mark.slip, c.slip) << c.what;
    EXPECT_TRUE(mark.steps.is_null()) << c.what;
    EXPECT_EQ(mark.worth["kind"], c.worth_kind) << c.what;
    EXPECT_EQ(notebook.count("run_math_operation", "small_steps") > 0, c.steps_asked) << c.what;
  }
}

TEST(JudgeStep, ARightStepShowsItsRuleAndSmallSteps) {
  // Taking 6 from both sides gives 2x = 10 - 6, which is 2x = 4; the scripted chain holds that
  // middle line.
  const auto lines = lines_of({"2x + 6 = 10", "2x = 4"});
  FakeNotebook notebook(1);
  notebook.check("i0", "2x = 4", "established");
  notebook.names[{"i0", "2x = 4"}] = "subtract-both";
  notebook.chains[{"i0", "2x = 4"}] = {{"links", {{{"line", "2x = 10 - 6"}}}}};
  // The link is scripted as established too, since links are put to the notebook before they are
  // shown.
  notebook.check("i0", "2x = 10 - 6", "established");
  Engine engine = notebook.engine();
  Judged j = judged(notebook, engine, lines, "2x = 4", 1, "established", thread_on(0, 0));
  ASSERT_TRUE(j.status.has_value());
  const Mark& mark = j.marks[1];
  EXPECT_EQ(mark.verdict, Verdict::Ok);
  EXPECT_EQ(mark.rule, "subtract-both");
  EXPECT_EQ(mark.steps["links"][0]["line"], "2x = 10 - 6");
  EXPECT_FALSE(mark.witness.has_value());
  EXPECT_TRUE(mark.slip.is_null());
  EXPECT_FALSE(mark.carried);
  // A right line becomes the new sound line, so the alternative moves along with the premise,
  // unlike after a wrong or carried line.
  EXPECT_EQ(j.thread.alternative, item("c0"));
  EXPECT_EQ(j.thread.alternative_line, 1U);
}

TEST(JudgeStep, ACaseSplitIsExplainedByItsCasesAndNamesNoRule) {
  struct Case {
    std::string what;
    std::string premise, line;
    bool cases;
  };
  // Both splits are true, since x^2 - 3x + 2 is (x - 1)(x - 2). Only the first premise is written
  // as a product, so only there can the cases be read off its factors.
  const std::vector<Case> table = {
      {"a product equal to zero", "(x - 1)(x - 2) = 0", "x - 1 = 0 ∨ x - 2 = 0", true},
      {"no product to split", "x^2 - 3x + 2 = 0", "x = 1 ∨ x = 2", false},
  };
  for (const Case& c : table) {
    const auto lines = lines_of({c.premise, c.line});
    FakeNotebook notebook(1);
    notebook.check("i0", c.line, "established");
    // The answer is scripted under the typed text and under its Portuguese reading, so the test
    // does not depend on which of the two spellings the question uses.
    notebook.check("i0", lumaro::marking::reading::reading_in(c.line, notation::Notation::portuguese()), "established");
    Engine engine = notebook.engine();
    Judged j = judged(notebook, engine, lines, c.line, 1, "established", thread_on(0, 0));
    ASSERT_TRUE(j.status.has_value()) << c.what;
    const Mark& mark = j.marks[1];
    EXPECT_EQ(mark.verdict, Verdict::Ok) << c.what;
    EXPECT_FALSE(mark.rule.has_value()) << c.what;
    EXPECT_EQ(notebook.count("run_math_operation", "name_step"), 0U) << c.what;
    if (c.cases) {
      // No chain is scripted in this test, so these steps are built from the factors and not
      // fetched from the notebook.
      EXPECT_EQ(mark.steps["rule"], "zero-product") << c.what;
      EXPECT_EQ(mark.steps["links"][0]["does"], "factors") << c.what;
    } else {
      EXPECT_TRUE(mark.steps.is_null()) << c.what;
    }
  }
}

TEST(JudgeStep, ADroppedNegativeRootIsRightOnlyWhereOnlyPositiveValuesCount) {
  const auto lines = lines_of({"x^2 = 9", "x = 3"});
  // Both 3 and -3 square to 9. The lost value has a leading space and the typographic minus
  // U+2212, so recognising it as negative must cope with both.
  const json::Value slip = {{"kind", "root-lost"}, {"values", {{"lost", " \u22123"}, {"kept", "3"}}}};
  for (const bool positive_only : {true, false}) {
    FakeNotebook notebook(1);
    notebook.check("i0", "x = 3", "refuted", {{"witness", kWitness}});
    notebook.slips[{"i0", "x = 3"}] = slip;
    Engine engine = notebook.engine();
    engine.positive_only = positive_only;
    Judged j = judged(notebook, engine, lines, "x = 3", 1, "refuted", thread_on(0, 0));
    ASSERT_TRUE(j.status.has_value());
    const Mark& mark = j.marks[1];
    if (positive_only) {
      EXPECT_EQ(mark.verdict, Verdict::Ok);
      // The notebook still refutes the line; the flag alone turns it right. Slip and witness must
      // then go, or the mark would show a fault on a right line.
      EXPECT_TRUE(mark.slip.is_null());
      EXPECT_FALSE(mark.witness.has_value());
      EXPECT_TRUE(mark.steps.is_null());
      EXPECT_FALSE(mark.rule.has_value());
      // The line counts as sound from here on, just as if the notebook had established it.
      EXPECT_EQ(j.thread.alternative_line, 1U);
    } else {
      EXPECT_EQ(mark.verdict, Verdict::Wrong);
      EXPECT_EQ(mark.slip, slip);
    }
  }
}

TEST(JudgeStep, ANotebookThatRecordsAnotherOutcomeEndsTheJudging) {
  const auto lines = lines_of({"2x = 6", "x = 4"});
  FakeNotebook notebook(1);
  // Forces the outcome reported on recording, whatever was said when the line was asked: 2x = 6
  // gives x = 3, so "refuted" is the true answer for x = 4.
  notebook.recorded = "established";
  Engine engine = notebook.engine();
  Judged j = judged(notebook, engine, lines, "x = 4", 1, "refuted", thread_on(0, 0));
  ASSERT_FALSE(j.status.has_value());
  EXPECT_EQ(j.status.error().code, "marking_inconsistent");
  EXPECT_EQ(j.status.error().message, "Line 2 (\"x = 4\") was refuted when asked and established when recorded.");
  // The mark stays blank, so the two outcomes must be compared before any verdict is written.
  EXPECT_EQ(j.marks[1].verdict, Verdict::Unjudged);
  EXPECT_FALSE(j.marks[1].against.has_value());
  // The thread does not move on a failure.
  EXPECT_EQ(j.thread.premise, item("i0"));
  EXPECT_EQ(j.thread.against, 0U);
}

// ---- values stated and put in ----------------------------------------------------------

TEST(JudgeStep, AValueStatedIsANewStartKnownFromTheNextLine) {
  // The second line picks one of the two values listed above it. It does not follow from the first
  // line, hence the refusal, but it is no mistake either.
  const auto lines = lines_of({"x = 2, 3", "x = 3"});
  FakeNotebook notebook(1);
  Engine engine = notebook.engine();
  Judged j = judged(notebook, engine, lines, "x = 3", 1, "refuted", thread_on(0, 0));
  ASSERT_TRUE(j.status.has_value());
  const Mark& mark = j.marks[1];
  EXPECT_EQ(mark.code, "value_stated");
  ASSERT_TRUE(mark.put_in.has_value());
  EXPECT_EQ(*mark.put_in, (std::vector<PutIn>{PutIn{"x", "3", json::Value{{"line", 1}}, false}}));
  // No verdict, premise or step of its own: the line only states a value.
  EXPECT_EQ(mark.verdict, Verdict::Unjudged);
  EXPECT_FALSE(mark.against.has_value());
  EXPECT_EQ(notebook.count("append_working_step"), 0U);
  // The thread starts again from the stated line.
  EXPECT_EQ(notebook.given(), (std::vector<std::string>{"x = 3"}));
  EXPECT_EQ(j.thread.premise, item("g1"));
  EXPECT_EQ(j.thread.alternative, item("g1"));
  EXPECT_EQ(j.thread.against, 1U);
  // No step has been judged from this new start yet, so the flag that `thread_on` set is cleared.
  EXPECT_FALSE(j.thread.judged);
  EXPECT_TRUE(engine.known_at(1).empty());
  EXPECT_EQ(engine.known_at(2).at(put_in::Key::symbol("x")).value, "3");
}

TEST(JudgeStep, ValuesPutInAreCheckedAgainstThePremiseWithThemAndShowNoSteps) {
  // With x = 3 the expression x^2 + 2x becomes 3^2 + 2·3 = 15. The step is refuted for a general
  // x, and right once the known value stands in the premise.
  const auto lines = lines_of({"x = 3", "x^2 + 2x", "3^2 + 2·3"});
  FakeNotebook notebook(2);
  // The notebook starts with two items, so the premise with 3 put in becomes g2, and the second
  // question is scripted there.
  notebook.check("g2", "3^2 + 2·3", "established");
  Engine engine = notebook.engine();
  engine.known.push_back(Known{"3", put_in::Key::symbol("x"), json::Value{{"line", 0}}, 1, true});
  Judged j = judged(notebook, engine, lines, "3^2 + 2·3", 2, "refuted", thread_on(1, 1));
  ASSERT_TRUE(j.status.has_value()) << j.status.error().message;
  const Mark& mark = j.marks[2];
  EXPECT_EQ(mark.verdict, Verdict::Ok);
  ASSERT_TRUE(mark.put_in.has_value());
  // The last flag of the known value is carried over to the mark: true here, false in the table of
  // the next test.
  EXPECT_EQ(*mark.put_in, (std::vector<PutIn>{PutIn{"x", "3", json::Value{{"line", 0}}, true}}));
  EXPECT_FALSE(mark.code.has_value());
  EXPECT_FALSE(mark.rule.has_value());
  EXPECT_TRUE(mark.steps.is_null());
  EXPECT_EQ(notebook.count("run_math_operation", "name_step"), 0U);
  EXPECT_EQ(notebook.count("run_math_operation", "small_steps"), 0U);
  // The premise with the value put in went into the notebook, and the step was
  // recorded against it.
  EXPECT_EQ(notebook.given(), (std::vector<std::string>{*put_in::put_in("x^2 + 2x", {{put_in::Key::symbol("x"), "3"}})}));
  // Recording against i1, the premise with x still in it, would contradict the verdict, because
  // that step was refuted.
  for (const Sent& s : notebook.sent)
    if (s.name == "append_working_step") {
      EXPECT_EQ(s.args["payload"]["item"], item("g2"));
    }
}

TEST(PutInAsked, ReadsWhatARefutedLineStatesOrPutsIn) {
  const put_in::Key x = put_in::Key::symbol("x");
  struct Case {
    std::string what;
    std::string premise, line;
    std::optional<Known> known;
    bool slip;
    // nothing: empty kind
    std::string kind;
    std::vector<PutIn> put_in;
  };
  // 2x + 1 = 7 has the one solution x = 3, so the value can be worked out. 2x + y = 7 fixes
  // neither symbol, so both are named without a value. x^2 + 1 = 0 has no real solution, so
  // nothing is reported.
  const std::vector<Case> table = {
      {"a value that makes the two equal", "2x + 1", "7", std::nullopt, false, "value_put_in",
       {PutIn{"x", "3", json::Value(), true}}},
      {"the line keeps the symbol", "2x + 1", "2x", std::nullopt, false, "", {}},
      {"a function of x while x stays", "sen(x) + 1", "x + 1", std::nullopt, false, "", {}},
      {"two unknown symbols", "2x + y", "7", std::nullopt, false, "value_put_in",
       {PutIn{"x", std::nullopt, json::Value(), true}, PutIn{"y", std::nullopt, json::Value(), true}}},
      {"a relation is no value put in", "x + 1 = 4", "3", std::nullopt, false, "", {}},
      {"a slip explains the line", "2x + 1", "8", std::nullopt, true, "", {}},
      {"no single value", "x^2 + 1", "0", std::nullopt, false, "", {}},
      {"a known value put in", "x^2 + 2x", "3^2 + 2·3", Known{"3", x, json::Value{{"line", 0}}, 1, false}, false,
       "asked", {PutIn{"x", "3", json::Value{{"line", 0}}, false}}},
      {"a number below a symbol alone", "y", "5", std::nullopt, false, "value_stated",
       {PutIn{"y", "5", json::Value{{"line", 1}}, false}}},
  };
  for (const Case& c : table) {
    const auto lines = lines_of({c.premise, c.line});
    FakeNotebook notebook(1);
    if (c.slip) notebook.slips[{"i0", c.line}] = {{"kind", "sign"}};
    // Used by the row with a known value. The scripted outcome is "refuted" although the
    // arithmetic is right, which shows that the notebook's second answer is passed on as it is.
    notebook.check("g1", c.line, "refuted");
    Engine engine = notebook.engine();
    if (c.known) engine.known.push_back(*c.known);
    app::Result<PutInAsked> asked = now(put_in_asked(engine, lines, c.line, 1, 0, item("i0")));
    ASSERT_TRUE(asked.has_value()) << c.what;
    if (c.kind.empty()) {
      EXPECT_TRUE(std::holds_alternative<std::monostate>(*asked)) << c.what;
    } else if (c.kind == "asked") {
      // "asked" is only this table's word for the other result type; every other non-empty kind is
      // compared with the kind the result itself carries.
      const auto* again = std::get_if<AskedAgain>(&*asked);
      ASSERT_NE(again, nullptr) << c.what;
      EXPECT_EQ(again->premise, item("g1")) << c.what;
      EXPECT_EQ(again->outcome, "refuted") << c.what;
      EXPECT_EQ(again->put_in, c.put_in) << c.what;
    } else {
      const auto* value = std::get_if<ValueLine>(&*asked);
      ASSERT_NE(value, nullptr) << c.what;
      EXPECT_EQ(value->kind, c.kind) << c.what;
      EXPECT_EQ(value->put_in, c.put_in) << c.what;
    }
    // A relation asks nothing; a slip is looked for only for an expression
    // without known values.
    if (c.what == "a relation is no value put in") {
      // The premise being a relation is enough to decide, so not even the search for a slip
      // reaches the notebook.
      EXPECT_TRUE(notebook.sent.empty());
    }
  }
}

}  // namespace
}  // namespace judge_test
}  // namespace lumaro::service::marker
