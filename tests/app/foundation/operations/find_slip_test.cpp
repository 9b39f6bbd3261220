// "find_slip": naming the slip behind a learner's line, through calculated
// results, through solution sets and points, and for drawn curves.
#include "app/foundation/operations/find_slip.hpp"

#include <set>

#include <gtest/gtest.h>

#include "core/slips/candidates.hpp"
#include "core/slip_kinds/spell.hpp"
#include "tests/app/foundation/operations/find_slip_support.hpp"
#include "tests/app/foundation/operations/slip_corpus.hpp"

namespace lumaro::foundation::operations::testing {
namespace {

using slips::Slip;

json::Value answered(std::string_view previous, std::string_view conclusion, json::Value arguments = nullptr) {
  app::Result<json::Value> got = run(previous, conclusion, "s:x", std::move(arguments));
  EXPECT_TRUE(got.has_value()) << previous << " / " << conclusion << ": " << (got ? "" : got.error().message);
  return got ? *got : json::Value();
}

json::Value record_of(std::string_view previous, std::string_view conclusion, json::Value arguments = nullptr) {
  json::Value result = answered(previous, conclusion, std::move(arguments));
  EXPECT_EQ(result["claim"], kSlipClaim);
  EXPECT_EQ(result["method"], kSlipMethod);
  EXPECT_EQ(result["outcome"], "established");
  return result["result"];
}

std::string kind_of(const json::Value& record) {
  return record.is_object() ? record["kind"].get<std::string>() : std::string("null");
}

// Every kind the finder's own rules make, with a generated exercise and the
// wrong line that slip makes of it: "find_slip" names that kind, or one the
// table allows in its place.
TEST(FindSlip, CorpusOfTheFindersOwnKinds) {
  std::mt19937_64 random(20261217);
  std::set<Slip> covered;
  for (const SlipRow& row : slip_rows()) {
    covered.insert(row.slip);
    for (int k = 0; k < 3; ++k) {
      const auto [p, q] = slip_numbers(random);
      const std::string line = row.line(p, q);
      SCOPED_TRACE(std::string(slips::id(row.slip)) + ": " + line);
      core::Result<scalar::Interpretation> read = scalar::interpret(line, "s");
      ASSERT_TRUE(read.has_value());
      const std::vector<slips::Candidate> candidates =
          slips::candidates_in(read->item, "s:x", notation::Notation::portuguese());
      auto made = std::find_if(candidates.begin(), candidates.end(),
                               [&](const slips::Candidate& c) { return c.slip == row.slip; });
      ASSERT_NE(made, candidates.end()) << "no candidate of this kind";
      const std::string wrong = slips::written_item(made->wrong);
      const std::string named = kind_of(record_of(line, wrong));
      std::set<std::string> allowed{std::string(slips::id(row.slip))};
      for (Slip s : row.also) allowed.insert(std::string(slips::id(s)));
      EXPECT_TRUE(allowed.contains(named)) << wrong << " named " << named;
    }
  }
  // The finder's own kinds; the rule books' kinds are covered by the books.
  std::set<Slip> own;
  for (std::size_t k = 0; k <= static_cast<std::size_t>(Slip::factor_signs); ++k) own.insert(static_cast<Slip>(k));
  own.insert({Slip::square_by_its_ends, Slip::minus_lost, Slip::remainder_dropped});
  for (std::size_t k = static_cast<std::size_t>(Slip::coordinates_swapped); k < slips::kSlipKinds; ++k)
    own.insert(static_cast<Slip>(k));
  EXPECT_EQ(covered, own);
}

TEST(FindSlip, AnswerRecord) {
  const json::Value record = record_of("2x+3=7", "2x=7+3");
  EXPECT_EQ(record, (json::Value{{"kind", "moved-keeps-sign"},
                                 {"right", "2x=7-3"},
                                 {"values", {{"place", "3"}, {"term", "3"}}}}));
  // The right line that only writes the previous line again is no step.
  EXPECT_EQ(record_of("2x-3", "2x+3")["right"], nullptr);
  EXPECT_EQ(kind_of(record_of("2x-3", "2x+3")), "minus-lost");
  // The learner's own line with the wrong piece put right, when that is a right
  // step; else the rule's right line.
  const json::Value own_order = record_of("2x+(x+3)^2", "x^2+9+2x");
  EXPECT_EQ(own_order["kind"], "square-of-sum");
  EXPECT_EQ(own_order["right"], "x^2+6x+9+2x");
  EXPECT_EQ(record_of("2x+(x+3)^2", "9+x^2+2x")["right"], "2x+x^2+6x+9");
  // No candidate means the same: established, with no slip.
  EXPECT_EQ(record_of("2x+3=7", "x=99"), nullptr);
}

TEST(FindSlip, RequestsAndReadings) {
  const Item item = item_of("2x+3=7");
  const Context context = context_of();
  scalar::Budget budget;
  const scalar::ScalarResult own = calculate(item, context, budget).value();
  const notation::Notation& row = notation::Notation::portuguese();
  for (const json::Value& arguments : {json::Value::object(), json::Value{{"conclusion", 3}}, json::Value()}) {
    json::Value result = started();
    app::Status done = find_slip(item, context, own, arguments, result, row, calculations());
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), model::AppError("invalid_request", "Record the line to explain."));
    EXPECT_FALSE(find_slip_by_forms(item, context, arguments, result, row));
  }
  // An unreadable conclusion is answered with its reading error; the rest of
  // the result stays as the runner made it.
  json::Value result = started();
  ASSERT_TRUE(find_slip(item, context, own, json::Value{{"conclusion", "2x+=("}}, result, row, calculations()));
  EXPECT_TRUE(result["diagnostic"].is_object());
  EXPECT_EQ(result["claim"], "find_slip");
  EXPECT_EQ(result["outcome"], "unavailable");
  // An item without a meaning fails with its reading error.
  Item bare = item;
  bare.meaning.reset();
  json::Value other = started();
  app::Status refused = find_slip(bare, context, own, json::Value{{"conclusion", "x=1"}}, other, row, calculations());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "interpretation_needed");
}

TEST(FindSlip, FormulaModeTriesOnlyTheFormulaKinds) {
  // Without formula notation the factor signs are named; asked for the
  // formula, only the quadratic-formula slips may be: the roots 5 and 1 are
  // those of the formula with b written for −b.
  EXPECT_EQ(kind_of(record_of("x^2+6x+5=0", "(x-5)(x-1)=0")), "factor-signs");
  EXPECT_EQ(kind_of(record_of("x^2+6x+5=0", "(x-5)(x-1)=0", json::Value{{"formula", true}})), "formula-minus-b");
  for (const json::Value& absent : {json::Value{{"formula", "yes"}}, json::Value{{"formula", false}}})
    EXPECT_EQ(kind_of(record_of("x^2+6x+5=0", "(x-5)(x-1)=0", absent)), "factor-signs");
  // A previous line not of the second degree keeps every kind.
  EXPECT_EQ(kind_of(record_of("2x+3=7", "2x=7+3", json::Value{{"formula", true}})), "moved-keeps-sign");
}

TEST(FindSlip, ALineWithoutSolutionsIsExplainedOnlyByTheEquationTheSlipWrites) {
  // x^2 + 1 = 0 has no solution, as the x^2 = -9 of a kept sign has none:
  // sharing the empty set is not writing that line.
  EXPECT_EQ(kind_of(record_of("x^2-9=0", "x^2=-9")), "moved-keeps-sign");
  EXPECT_EQ(kind_of(record_of("x^2-9=0", "-x^2=9")), "moved-keeps-sign");
  EXPECT_EQ(answered("x^2-9=0", "x^2+1=0")["result"], nullptr);
  EXPECT_EQ(answered("2x+3=7", "0x=5")["result"], nullptr);
}

TEST(FindSlip, TrigonometricSwapsAgreeWithTheWrittenFunctions) {
  // cos 30° is worth √3/2 too, but the learner wrote no cosine.
  EXPECT_EQ(kind_of(record_of("sen 30°", "√3/2")), "trig-value-swapped");
  EXPECT_EQ(kind_of(record_of("sen 30°", "cos 30°")), "trig-swapped");
}

TEST(FindSlip, AComparisonFailureFailsTheOperation) {
  const Item item = item_of("2x+3=7");
  const Context context = context_of();
  scalar::Budget budget;
  const scalar::ScalarResult own = calculate(item, context, budget).value();
  Calculations failing = calculations();
  failing.same_meaning = [](const scalar::ScalarResult&, const scalar::ScalarResult&, bool, bool,
                            scalar::Budget&) -> app::Result<bool> {
    return std::unexpected(model::AppError("computation_limit", "limit"));
  };
  json::Value result = started();
  app::Status done = find_slip(item, context, own, json::Value{{"conclusion", "2x=7+3"}}, result,
                               notation::Notation::portuguese(), failing);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().code, "computation_limit");
  // A candidate whose wrong line does not calculate is only skipped: of the two
  // that mean x² + 5x + 4, factor-signs comes first unless it cannot be
  // calculated.
  const Item trinomial = item_of("x^2-5x+4");
  const scalar::ScalarResult trinomial_result = calculate(trinomial, context, budget).value();
  Calculations picky = calculations();
  picky.calculate = [](const Item& it, const Context& c, scalar::Budget& b) -> app::Result<scalar::ScalarResult> {
    scalar::ScalarItem line;
    if (it.meaning && scalar::ScalarItem::json_read((*it.meaning)["payload"], line) &&
        slips::written_item(line) == "(x+1)(x+4)")
      return std::unexpected(model::AppError("degree_unavailable", "no"));
    return calculate(it, c, b);
  };
  for (const auto& [with, named] : {std::pair{calculations(), "factor-signs"}, std::pair{picky, "minus-lost"}}) {
    json::Value skipped = started();
    ASSERT_TRUE(find_slip(trinomial, context, trinomial_result, json::Value{{"conclusion", "x^2+5x+4"}}, skipped,
                          notation::Notation::portuguese(), with));
    EXPECT_EQ(kind_of(skipped["result"]), named);
  }
}

// With every comparison true, the first candidate tried is named: the order
// itself shows.
TEST(FindSlip, CandidateOrder) {
  Calculations any = calculations();
  any.same_meaning = [](const scalar::ScalarResult&, const scalar::ScalarResult&, bool, bool,
                        scalar::Budget&) -> app::Result<bool> { return true; };
  auto first = [&](std::string_view previous, std::string_view conclusion) {
    const Item item = item_of(previous);
    const Context context = context_of();
    scalar::Budget budget;
    const scalar::ScalarResult own = calculate(item, context, budget).value();
    json::Value result = started();
    EXPECT_TRUE(find_slip(item, context, own, json::Value{{"conclusion", std::string(conclusion)}}, result,
                          notation::Notation::portuguese(), any));
    return result["result"];
  };
  // The same coefficients as the learner's line first: of the two roots of
  // x² = 9, the one the learner kept.
  EXPECT_EQ(first("x^2=9", "x=3")["values"]["kept"], "3");
  EXPECT_EQ(first("x^2=9", "x=-3")["values"]["kept"], "-3");
}

TEST(FindSlipByForms, PlaneKindsFirst) {
  // Moving 2x without its sign gives 2x = 1 − y, the same line as y = −2x + 1;
  // the slope's sign, a plane kind, is tried first.
  EXPECT_EQ(kind_of(record_of("y=2x+1", "y=-2x+1")), "slope-sign");
  // Written as the moved line itself, it is still that one plane line.
  EXPECT_EQ(kind_of(record_of("y=2x+1", "2x=1-y")), "slope-sign");
  // The finder itself offers the moved term first.
  const std::vector<slips::Candidate> candidates =
      slips::candidates_in(scalar::interpret("y=2x+1", "s")->item, "s:x", notation::Notation::portuguese());
  ASSERT_FALSE(candidates.empty());
  EXPECT_EQ(candidates.front().slip, Slip::moved_keeps_sign);
}

// A cancelled run fails with "canceled" rather than answering that no slip
// was found.
TEST(FindSlip, CancelledRunsFail) {
  const Item item = item_of("2x+3=7");
  const Context context = context_of();
  scalar::Budget budget;
  const scalar::ScalarResult own = calculate(item, context, budget).value();
  Calculations stopped = calculations();
  stopped.cancelled = [] { return true; };
  json::Value result = started();
  app::Status done = find_slip(item, context, own, json::Value{{"conclusion", "2x=7+3"}}, result,
                               notation::Notation::portuguese(), stopped);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), model::AppError("canceled", "The calculation was canceled."));
  json::Value forms = started();
  app::Status by_forms = find_slip_by_forms(item_of("y=2x+1"), context, json::Value{{"conclusion", "y=-2x+1"}},
                                            forms, notation::Notation::portuguese(), [] { return true; });
  ASSERT_FALSE(by_forms);
  EXPECT_EQ(by_forms.error().code, "canceled");
  // Counters handed out by the runner serve every calculation.
  int handed = 0;
  Calculations counted = calculations();
  counted.counter = [&handed] {
    ++handed;
    return scalar::Budget();
  };
  json::Value answer = started();
  ASSERT_TRUE(find_slip(item, context, own, json::Value{{"conclusion", "2x=7+3"}}, answer,
                        notation::Notation::portuguese(), counted));
  EXPECT_EQ(answer["result"]["kind"], "moved-keeps-sign");
  EXPECT_GT(handed, 0);
}

TEST(FindSlipByForms, PointsOnAGraph) {
  struct Case {
    const char* conclusion;
    json::Value record;
  };
  const Case cases[] = {
      {"x=5 ∧ y=2",
       {{"kind", "coordinates-swapped"}, {"right", "(2;5)"}, {"values", {{"asked", "(2;5)"}, {"marked", "(5;2)"}}}}},
      {"x=-2 ∧ y=5",
       {{"kind", "coordinate-sign"},
        {"right", "(2;5)"},
        {"values", {{"asked", "(2;5)"}, {"coordinate", "x"}, {"marked", "(-2;5)"}}}}},
      {"y=5 ∧ x=-2",
       {{"kind", "coordinate-sign"},
        {"right", "(5;2)"},
        {"values", {{"asked", "(5;2)"}, {"coordinate", "y"}, {"marked", "(5;-2)"}}}}},
      {"x=2 ∧ y=1/2",
       {{"kind", "coordinates-swapped"},
        {"right", "(1/2;2)"},
        {"values", {{"asked", "(1/2;2)"}, {"marked", "(2;1/2)"}}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(record_of("y=2x+1", c.conclusion), c.record) << c.conclusion;
  // A point on the graph, or one whose every trial is itself, is no point slip.
  for (const char* on : {"x=2 ∧ y=5", "x=0 ∧ y=0"}) {
    const json::Value record = record_of("y=2x+1", on);
    EXPECT_TRUE(record.is_null() || (record["kind"] != "coordinates-swapped" && record["kind"] != "coordinate-sign"))
        << on;
  }
}

TEST(FindSlipByForms, AnswersRemoveTheRunnersDiagnostic) {
  const Item item = item_of("y=2x+1");
  json::Value result = started();
  result["diagnostic"] = json::Value{{"code", "relation_unavailable"}, {"message", "m"}};
  ASSERT_TRUE(find_slip_by_forms(item, context_of(), json::Value{{"conclusion", "x=5 ∧ y=2"}}, result,
                                 notation::Notation::portuguese()));
  EXPECT_FALSE(result.contains("diagnostic"));
  EXPECT_EQ(result["result"]["kind"], "coordinates-swapped");
  // An unreadable conclusion writes nothing: the diagnostic stays.
  json::Value kept = started();
  kept["diagnostic"] = json::Value{{"code", "relation_unavailable"}, {"message", "m"}};
  const json::Value before = kept;
  ASSERT_TRUE(find_slip_by_forms(item, context_of(), json::Value{{"conclusion", "x=+("}}, kept,
                                 notation::Notation::portuguese()));
  EXPECT_EQ(kept, before);
}

TEST(FindSlipByForms, SameLineThroughItsSystem) {
  // Multiples of one plane line are the same line.
  const json::Value record = record_of("y=2x+1", "2y=4x-4");
  EXPECT_EQ(kind_of(record), "intercept-on-x");
}

TEST(CurveSlip, DrawnCurves) {
  const json::Value upside_down = record_of("y=x^2-4x+3", "curva (0;-5) (2;-1) (4;-5)");
  EXPECT_EQ(upside_down["kind"], "parabola-upside-down");
  EXPECT_EQ(upside_down["right"], nullptr);
  EXPECT_EQ(upside_down["values"]["vertex"], "(2;-1)");
  EXPECT_EQ(upside_down["values"]["a"], "1");
  EXPECT_EQ(kind_of(record_of("y=x^2-4x+3", "curva (0;3) (-2;-1)")), "vertex-sign");
  // A right drawing has no slip, also where b = 0 makes the mirrored parabola
  // the asked one.
  EXPECT_EQ(record_of("y=x^2+4", "curva (-1;5) (0;4) (1;5)"), nullptr);
  EXPECT_EQ(record_of("y=x^2-4x+3", "curva (2;-1)"), nullptr);
  // An exercise with no parabola: established, no slip.
  EXPECT_EQ(record_of("2x+3=7", "curva (0;1) (1;2)"), nullptr);
  // The curve is answered before the item's meaning is needed for anything
  // else, and removes a diagnostic left by the runner.
  json::Value result = started();
  result["diagnostic"] = json::Value{{"code", "x"}, {"message", "m"}};
  ASSERT_TRUE(curve_slip(item_of("y=x^2-4x+3"), "curva (0;-5) (2;-1) (4;-5)", result).value());
  EXPECT_FALSE(result.contains("diagnostic"));
  json::Value untouched = started();
  EXPECT_FALSE(curve_slip(item_of("y=x^2-4x+3"), "y=x^2", untouched).value());
  EXPECT_EQ(untouched, started());
}

}  // namespace
}  // namespace lumaro::foundation::operations::testing
