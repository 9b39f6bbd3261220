// Argument evaluation in one interpretation and the countermodel search.
#include <gtest/gtest.h>

#include <string>
#include <memory>
#include <vector>

#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "core/logic/budget.hpp"
#include "core/logic/model/search.hpp"
#include "core/logic/syntax/parser.hpp"
#include "core/support/clock.hpp"
#include "tests/core/logic/support.hpp"

namespace lumaro::logic::model::search_tests {
namespace {

using namespace lumaro::logic::testing;
using syntax::Formula;
using syntax::Role;

// A clock that never moves, so that the two-second deadline cannot cut a long
// table or search short on a loaded machine.
class StillClock final : public core::MonotonicClock {
 public:
  // Repeated readings give the same value, so no time ever passes by this clock and a budget built
  // on it can run out only by visits or cancellation.
  Monotonic monotonic() const override { return Monotonic{}; }
};

// Each call makes its own clock and budget, so the visits spent by one search don't count against
// the next.
Budget patient() { return Budget::default_(std::make_shared<StillClock>()); }

// A text that does not parse fails the test but does not stop it: the caller goes on with a
// default Formula. ASSERT_TRUE is not an option here, since it needs a function that returns void.
Formula parsed(std::string_view text, const syntax::Signature& signature) {
  auto f = syntax::parse(text, signature, {}, "t");
  EXPECT_TRUE(f.has_value()) << text;
  return f ? std::move(*f) : Formula{};
}

// Parses the premises in order, then the goal, and passes a missing goal on as an empty optional.
// The budget is the caller's own object, so a test can cancel it or lower its limit before the
// search starts.
Result<SearchResult> hunt(std::vector<std::string_view> premises, std::optional<std::string_view> goal,
                            const syntax::Signature& signature, Budget& budget) {
  std::vector<Formula> ps;
  for (auto p : premises) ps.push_back(parsed(p, signature));
  std::optional<Formula> g;
  if (goal) g = parsed(*goal, signature);
  return find_countermodel(ps, g, signature, budget);
}

// For tests that don't care about the budget. The patient budget lives only for this one search.
Result<SearchResult> hunt(std::vector<std::string_view> premises, std::optional<std::string_view> goal,
                            const syntax::Signature& signature) {
  Budget budget = patient();
  return hunt(std::move(premises), goal, signature, budget);
}

const syntax::Signature kPab = {symbol("P", "P", Role::Predicate, 1), symbol("a", "a", Role::Constant, 0),
                                symbol("b", "b", Role::Constant, 0)};

// The count of nine can be traced. Size 1 has two interpretations, P empty or full, and both fail
// because a and b are the same object. Size 2 then spends four extensions of P on a = b = 0, and
// the third extension with a = 1 and b = 0 makes P(a) true and P(b) false: 2 + 4 + 3 = 9.
TEST(LogicSearch, FindsTheFirstCountermodelInOrder) {
  const auto r = hunt({"P(a)"}, "P(b)", kPab);
  ASSERT_TRUE(r.has_value()) << r.error().message;
  // The visit count is spliced in from the result itself, so this comparison fixes the whole JSON
  // text except that number. The check after it gives the number a lower bound.
  EXPECT_EQ(json::write(json::to_value(*r)),
            R"({"attemptedInterpretations":9,"completedSizes":[1],"evaluation":{"countermodel":true,"goal":false,)"
            R"("kind":"logicModel","premises":[true]},"incompleteSize":null,"kind":"logicSearch","model":{)"
            R"("constants":{"a":1,"b":0},"domain":["o0","o1"],"functions":{},"predicates":{"P":[[1]]},"variables":{}},)"
            R"("nodeVisits":)" + std::to_string(r->nodeVisits) + R"(,"stopReason":"countermodel"})");
  EXPECT_GT(r->nodeVisits, 9u);
  // Falsity fails in the very first interpretation. The search stops inside size 1, which is why
  // that size is not listed as completed.
  const auto first = hunt({}, "⊥", kPab);
  EXPECT_EQ(first->attemptedInterpretations, 1u);
  EXPECT_TRUE(first->completedSizes.empty());
}

TEST(LogicSearch, BoundsAndStops) {
  const syntax::Signature pa = {symbol("P", "P", Role::Predicate, 1), symbol("a", "a", Role::Constant, 0)};
  // A valid argument forces a full sweep. With n objects there are n choices for a and 2^n
  // extensions of P, so sizes 1 to 3 give 2 + 8 + 24 = 34.
  const auto valid = hunt({"∀x P(x)"}, "P(a)", pa);
  EXPECT_EQ(valid->completedSizes, (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(valid->attemptedInterpretations, 34u);
  EXPECT_EQ(valid->stopReason, "no_countermodel_within_bounds");
  EXPECT_FALSE(valid->incompleteSize || valid->model || valid->evaluation);
  // With no symbols there is nothing to vary, so each size has exactly one interpretation.
  const auto empty = hunt({}, "⊤", {});
  EXPECT_EQ(empty->completedSizes, (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(empty->attemptedInterpretations, 3u);
  // Without a goal nothing can be refuted, even where P(a) is true, so the search ends as if no
  // countermodel existed.
  EXPECT_EQ(hunt({"P(a)"}, std::nullopt, pa)->stopReason, "no_countermodel_within_bounds");

  // Size 1 has 1 interpretation and size 2 has 2^4 tables for f times 2 values for a, 32 in total.
  // Size 3 would need 3^9 * 3 = 59,049, so the limit of 10,000 falls inside it.
  const syntax::Signature fa = {symbol("f", "f", Role::Function, 2), symbol("a", "a", Role::Constant, 0)};
  const auto limit = hunt({}, "f(a, a) = f(a, a)", fa);
  EXPECT_EQ(limit->stopReason, "interpretation_limit");
  EXPECT_EQ(limit->attemptedInterpretations, 10'000u);
  EXPECT_EQ(limit->incompleteSize, 3u);
  EXPECT_EQ(limit->completedSizes, (std::vector<std::uint64_t>{1, 2}));

  // Cancellation comes back as a result with a stop reason, not as an error. It is noticed at the
  // first visit, before any interpretation is counted.
  Budget canceled = Budget::default_();
  canceled.cancel->store(true);
  const auto c = hunt({"P(a)"}, "P(b)", kPab, canceled);
  EXPECT_EQ(c->stopReason, "canceled");
  EXPECT_EQ(c->incompleteSize, 1u);
  EXPECT_EQ(c->attemptedInterpretations, 0u);
  EXPECT_EQ(c->nodeVisits, 1u);
  // Fifty visits are too few for the 34 interpretations this argument needs, so the search reports
  // the size it was in when the visits ran out.
  Budget small = Budget::default_();
  small.visit_limit = 50;
  const auto exhausted = hunt({"∀x P(x)"}, "P(a)", pa, small);
  EXPECT_EQ(exhausted->stopReason, "limit_exceeded");
  EXPECT_TRUE(exhausted->incompleteSize.has_value());

  // An undeclared predicate is an error of the call itself, unlike the stops above, which still
  // return a SearchResult.
  Budget b = Budget::default_();
  std::vector<Formula> none;
  EXPECT_FALSE(find_countermodel(none, Formula{Formula::Predicate{"nope", {}}}, pa, b).has_value());
}

TEST(LogicSearch, EvaluateArgumentAndTuples) {
  // P holds of object 0 only. As a names 0 and b names 1, P(a) is true and P(b) is false.
  Interpretation m;
  m.domain = {"x", "y"};
  m.constants = {{"a", 0}, {"b", 1}};
  m.predicates = {{"P", {{0}}}};
  std::vector<Formula> premises = {parsed("P(a)", kPab), parsed("P(b)", kPab)};
  Budget budget = Budget::default_();
  const auto no_goal = evaluate_argument(premises, std::nullopt, kPab, m, budget);
  ASSERT_TRUE(no_goal.has_value());
  EXPECT_EQ(json::write(json::to_value(*no_goal)),
            R"({"countermodel":false,"goal":null,"kind":"logicModel","premises":[true,false]})");
  // Removing the entry for P is not the same as giving P an empty extension. The gap is refused
  // before any node is visited, so the fresh budget stays at zero.
  Interpretation gap = m;
  gap.predicates.clear();
  Budget fresh = Budget::default_();
  expect_refused(evaluate_argument(premises, std::nullopt, kPab, gap, fresh), "needs_interpretation",
                 "Supply an interpretation for every declared symbol. An empty predicate extension must be explicit.");
  EXPECT_EQ(fresh.visits, 0u);
  // The arguments are the domain size and the arity, and the last position moves fastest. Arity 0
  // gives one empty tuple, not an empty list, since 3^0 = 1.
  EXPECT_EQ(tuples(2, 2), (std::vector<Tuple>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
  EXPECT_EQ(tuples(3, 0), (std::vector<Tuple>{{}}));
}

}  // namespace
}  // namespace lumaro::logic::model::search_tests
