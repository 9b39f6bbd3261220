// Truth tables: columns, bits, counts, countervaluations, limits and refusals.
#include <gtest/gtest.h>

#include <string>
#include <memory>
#include <vector>

#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "core/logic/budget.hpp"
#include "core/logic/model/truth_table.hpp"
#include "core/logic/syntax/parser.hpp"
#include "core/support/clock.hpp"
#include "tests/core/logic/support.hpp"

namespace lumaro::logic::model::truth_table_tests {
namespace {

using namespace lumaro::logic::testing;
using syntax::Formula;
using syntax::Role;

// A clock that never moves, so that the two-second deadline cannot cut a long
// table or search short on a loaded machine.
class StillClock final : public core::MonotonicClock {
 public:
  // With a constant reading, the time between any two calls is zero and the deadline is never
  // reached, however slow the machine.
  Monotonic monotonic() const override { return Monotonic{}; }
};

// The budget owns its clock through the shared pointer, so the clock lives as long as the budget
// needs it.
Budget patient() { return Budget::default_(std::make_shared<StillClock>()); }

// Makes propositional letters: predicates of arity 0 whose id is "s" plus the name. The order of
// the names matters, because the atoms of a table follow the order of the signature.
syntax::Signature letters(std::vector<std::string> names) {
  syntax::Signature s;
  for (const std::string& n : names) s.push_back(symbol("s" + n, n, Role::Predicate, 0));
  return s;
}

// A parse error is recorded as a test failure together with the text, and the caller then
// continues with a default Formula.
Formula parsed(std::string_view text, const syntax::Signature& signature) {
  auto f = syntax::parse(text, signature, {}, "t");
  EXPECT_TRUE(f.has_value()) << text;
  return f ? std::move(*f) : Formula{};
}

// Takes the premises and goal as text and spends a new budget on each table, so no test depends on
// what an earlier table used up.
Result<TruthTable> table(std::vector<std::string_view> premises, std::optional<std::string_view> goal,
                         const syntax::Signature& signature) {
  std::vector<Formula> ps;
  for (auto p : premises) ps.push_back(parsed(p, signature));
  std::optional<Formula> g;
  if (goal) g = parsed(*goal, signature);
  Budget budget = patient();
  return truth_table(ps, g, signature, budget);
}

// Keeps only the bit strings, in column order, so that a whole table can be compared with a short
// list.
std::vector<std::string> bits(const TruthTable& t) {
  std::vector<std::string> out;
  for (const TruthColumn& c : t.columns) out.push_back(c.bits);
  return out;
}

TEST(LogicTruthTable, ModusPonensIsEstablishedAndAffirmingTheConsequentRefuted) {
  const auto pq = letters({"p", "q"});
  const auto mp = table({"p → q", "p"}, "q", pq);
  ASSERT_TRUE(mp.has_value()) << mp.error().message;
  // The first atom is the high bit of the row number, and row i is bit i of a hex digit. With rows
  // 0 to 3 as pq = 00, 01, 10, 11, p is true in rows 2 and 3, which is 1100 or c; q in rows 1 and
  // 3 gives a; and p → q fails only in row 2, which gives b.
  EXPECT_EQ(bits(*mp), (std::vector<std::string>{"c", "a", "b"}));
  // Premises point into the shared columns. The implication was added after its two operands, so
  // it is column 2, while the premise p reuses column 0.
  EXPECT_EQ(mp->premiseColumns, (std::vector<std::uint64_t>{2, 0}));
  EXPECT_EQ(mp->goalColumn, 1u);
  EXPECT_EQ(mp->assignmentCount, 4u);
  // The premises b and c have only bit 3 in common, so one row satisfies both. The goal a holds
  // there too, which establishes the argument.
  EXPECT_EQ(mp->satisfyingPremises, 1u);
  EXPECT_EQ(mp->outcome, "established");
  EXPECT_EQ(json::write(json::to_value(*mp)),
            R"({"assignmentCount":4,"atoms":["sp","sq"],"columns":[{"bits":"c","label":"p"},{"bits":"a","label":"q"},)"
            R"j({"bits":"b","label":"(p → q)"}],"countervaluation":null,"goalColumn":1,"kind":"logicTruthTable",)j"
            R"("outcome":"established","premiseColumns":[2,0],"satisfyingPremises":1})");
  // Now the premises b and a share rows 1 and 3. The goal p is false in row 1, where p is false
  // and q is true, and that row becomes the countervaluation.
  const auto ac = table({"p → q", "q"}, "p", pq);
  ASSERT_TRUE(ac.has_value());
  EXPECT_EQ(ac->premiseColumns, (std::vector<std::uint64_t>{2, 1}));
  EXPECT_EQ(ac->goalColumn, 0u);
  EXPECT_EQ(ac->satisfyingPremises, 2u);
  EXPECT_EQ(ac->outcome, "refuted");
  EXPECT_EQ(json::write(json::to_value(*ac->countervaluation)), R"({"sp":false,"sq":true})");
  // Atoms follow the signature while columns follow first appearance in the formulas. Here q is
  // the high bit, yet p still has the first column: p is true in rows 1 and 3, or a, and the
  // implication fails only in row 1, which gives d.
  const auto qp = table({"p → q", "p"}, "q", letters({"q", "p"}));
  EXPECT_EQ(qp->atoms, (std::vector<std::string>{"sq", "sp"}));
  EXPECT_EQ(bits(*qp), (std::vector<std::string>{"a", "c", "d"}));
}

TEST(LogicTruthTable, SizesSharingAndOutcomes) {
  const auto pqr = letters({"p", "q", "r"});
  // One atom gives two rows, which still take a full hex digit. The unused upper bits stay zero,
  // so ¬p is 1.
  EXPECT_EQ(bits(*table({"¬p"}, std::nullopt, letters({"p"}))), (std::vector<std::string>{"2", "1"}));
  // Only atoms that occur in the formulas count. Three letters are declared, but these constants
  // use none, so there is a single row.
  const auto constants = table({"⊤", "⊥"}, std::nullopt, pqr);
  EXPECT_EQ(bits(*constants), (std::vector<std::string>{"1", "0"}));
  EXPECT_EQ(constants->assignmentCount, 1u);
  EXPECT_TRUE(constants->atoms.empty());
  EXPECT_EQ(bits(*table({"p ∧ q ∧ r"}, std::nullopt, pqr))[0], "0f");  // p: rows 4-7, the second digit
  // With no premises the one row satisfies them vacuously, and with no goal the outcome is neither
  // established nor refuted.
  const auto empty = table({}, std::nullopt, pqr);
  EXPECT_TRUE(empty->columns.empty());
  EXPECT_EQ(empty->satisfyingPremises, 1u);
  EXPECT_EQ(empty->outcome, "evaluated");
  const auto taut = table({}, "p ∨ ¬p", pqr);
  EXPECT_EQ(taut->satisfyingPremises, 2u);
  EXPECT_EQ(taut->outcome, "established");
  // No row satisfies both premises, so there is nothing that could refute the goal and any goal
  // would be established.
  const auto never = table({"p", "¬p"}, "q", pqr);
  EXPECT_EQ(never->satisfyingPremises, 0u);
  EXPECT_EQ(never->outcome, "established");
  // Without a goal there is no countervaluation to report. The letter r is declared but unused, so
  // two atoms remain.
  const auto unused = table({"p", "¬q"}, std::nullopt, pqr);
  EXPECT_EQ(unused->outcome, "evaluated");
  EXPECT_FALSE(unused->countervaluation.has_value());
  EXPECT_EQ(unused->atoms.size(), 2u);
  // Equal formulas share a column, but the comparison is by structure and not by meaning: q ∧ p
  // gets its own column although its bits equal those of p ∧ q.
  const auto twice = table({"p ∧ q", "p ∧ q", "q ∧ p"}, std::nullopt, pqr);
  EXPECT_EQ(twice->premiseColumns, (std::vector<std::uint64_t>{2, 2, 3}));
  EXPECT_EQ(twice->columns.size(), 4u);
  // The goal fails in rows 0, 1 and 2, and the lowest of them is reported.
  const auto row0 = table({}, "p ∧ q", pqr);
  EXPECT_EQ(json::write(json::to_value(*row0->countervaluation)), R"({"sp":false,"sq":false})");
}

TEST(LogicTruthTable, LimitsAndRefusals) {
  // Thirteen letters are declared, but the first text uses only twelve of them and is accepted, so
  // the limit is on atoms in use.
  std::vector<std::string> names;
  for (int i = 0; i < 13; ++i) names.push_back("a" + std::to_string(i));
  syntax::Signature thirteen = letters(names);
  std::string twelve_text = "a0";
  for (int i = 1; i < 12; ++i) twelve_text += " ∧ a" + std::to_string(i);
  const auto twelve = table({twelve_text}, std::nullopt, thirteen);
  ASSERT_TRUE(twelve.has_value()) << twelve.error().message;
  // Twelve atoms give 4,096 rows, and at four rows to a digit each column is 1,024 characters
  // long.
  EXPECT_EQ(twelve->columns[0].bits.size(), 1024u);
  expect_refused(table({twelve_text + " ∧ a12"}, std::nullopt, thirteen), "logic_limit",
                 "Truth tables admit at most 12 atoms and 256 distinct columns.");
  // Twelve atoms and every pair under four connectives: 12 + 66 * 4 = 276 distinct columns.
  std::vector<std::string> pairs;
  for (int i = 0; i < 12; ++i)
    for (int j = i + 1; j < 12; ++j)
      for (const char* op : {" ∧ ", " ∨ ", " → ", " ↔ "})
        pairs.push_back("a" + std::to_string(i) + op + "a" + std::to_string(j));
  // The views point into the strings of pairs, so pairs must stay alive and unchanged while they
  // are used.
  std::vector<std::string_view> views(pairs.begin(), pairs.end());
  expect_refused(table(views, std::nullopt, thirteen), "logic_limit",
                 "Truth tables admit at most 12 atoms and 256 distinct columns.");
  const auto pq = letters({"p", "q"});
  // First-order formulas are refused even when a later premise is invalid.
  const syntax::Signature fo = example_signature();
  std::vector<Formula> premises = {parsed("∀x P(x)", fo), Formula::Predicate{"nope", {}}};
  Budget budget = Budget::default_();
  expect_refused(truth_table(premises, std::nullopt, fo, budget), "operation_unavailable",
                 "Truth tables require propositional formulas with zero-arity predicates.");
  // Two other ways out of propositional logic: a predicate with an argument, and an equation. Each
  // formula gets a new budget, and the text serves as the label.
  for (const char* text : {"P(c)", "c = c"}) {
    Budget b = Budget::default_();
    std::vector<Formula> one = {parsed(text, fo)};
    expect_refused(truth_table(one, std::nullopt, fo, b), "operation_unavailable",
                   "Truth tables require propositional formulas with zero-arity predicates.", text);
  }
  // Here cancellation is an error, unlike in the countermodel search, which returns a result with
  // a stop reason.
  Budget canceled = Budget::default_();
  canceled.cancel->store(true);
  std::vector<Formula> p = {parsed("p", pq)};
  expect_refused(truth_table(p, std::nullopt, pq, canceled), "canceled", "The computation was canceled.");
}

}  // namespace
}  // namespace lumaro::logic::model::truth_table_tests
