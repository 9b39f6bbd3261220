// Interpretations: strict JSON form and the fit with a signature; evaluation in them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "core/logic/budget.hpp"
#include "core/logic/model/evaluate.hpp"
#include "core/logic/model/interpretation.hpp"
#include "tests/core/logic/proof_support.hpp"

namespace lumaro::logic::model::model_tests {
namespace {

using namespace lumaro::logic::testing;
using syntax::Role;
using syntax::Term;

// Checks interpretations of the example signature from three sides: their JSON form, the verdicts
// of validate_model, and the truth values, visit counts and refusals of eval. Most cases start
// from example and alter a part of it, so that an expected refusal can be traced to that change.
// Denotations, tuples and table cells hold domain indices, not labels. Evaluation also takes an
// assignment and a budget, which it updates, so the helpers create new ones for each call.
constexpr const char* kDomain = "Give the domain 1–16 distinct object labels.";
constexpr const char* kKeys =
    "Supply an interpretation for every declared symbol. An empty predicate extension must be explicit.";
constexpr const char* kTuples = "Predicate tuples must have the declared arity and domain objects.";
constexpr const char* kTable = "Supply a total function table in lexicographic argument order.";

// Over example_signature(): P/1, R/2, Q/0, c, f/1, g/2, z.
Interpretation example(std::size_t n = 3) {
  Interpretation m;
  for (std::size_t i = 0; i < n; ++i) m.domain.push_back("o" + std::to_string(i));
  // The constant's object 1 and the tuple {2} below do not depend on n, so the result fits the
  // signature only for n from 3 to 16. Smaller models serve the tests that do not need a valid
  // one.
  m.constants = {{"sc", 1}};
  m.variables = {{"sz", 0}};
  // Q takes no arguments, so its extension holding the one empty tuple means true; an empty
  // extension would mean false. R is declared but holds of no pair.
  m.predicates = {{"sP", {{0}, {2}}}, {"sR", {}}, {"sQ", {{}}}};
  // A function table has one cell for each argument list: n for sf and n * n for sg, where the
  // pair (a, b) is at a * n + b.
  m.functions = {{"sf", std::vector<std::size_t>(n, 0)}, {"sg", std::vector<std::size_t>(n * n, 0)}};
  return m;
}

Status valid(const Interpretation& m) { return validate_model(example_signature(), m); }

// ASSERT leaves this helper before error() is read on a success, but the calling test goes on with
// its next case.
void refused(const Interpretation& m, std::string_view code, std::string_view message, std::string_view label) {
  const Status st = valid(m);
  ASSERT_FALSE(st.has_value()) << label;
  EXPECT_EQ(st.error().code, code) << label;
  EXPECT_EQ(st.error().message, message) << label;
}

TEST(LogicModel, JsonRoundTripAndStrictReading) {
  const Interpretation m = example(2);
  const std::string text = json::to_text(m);
  // The predicates come out as sP, sQ, sR although example lists sR before sQ, so insertion order
  // does not affect the text.
  EXPECT_EQ(text, R"({"domain":["o0","o1"],"constants":{"sc":1},"variables":{"sz":0},)"
                  R"("predicates":{"sP":[[0],[2]],"sQ":[[]],"sR":[]},"functions":{"sf":[0,0],"sg":[0,0,0,0]}})");
  // Reading checks form, not fit: the tuple [2] is accepted here although the domain has only the
  // objects 0 and 1.
  const auto again = read_interpretation(json::to_value(m));
  ASSERT_TRUE(again.has_value()) << again.error().message;
  EXPECT_EQ(json::to_text(*again), text);
  // The first two rows lack a key and add one, so the set of keys must match exactly. The others
  // break the types: indices must be non-negative whole numbers, labels must be strings and the
  // outer value an object.
  const char* const bad[] = {
      R"({"domain":["a"],"constants":{},"predicates":{},"functions":{}})",
      R"({"domain":["a"],"constants":{},"variables":{},"predicates":{},"functions":{},"extra":1})",
      R"({"domain":["a"],"constants":{"c":-1},"variables":{},"predicates":{},"functions":{}})",
      R"({"domain":["a"],"constants":{"c":0.5},"variables":{},"predicates":{},"functions":{}})",
      R"({"domain":["a"],"constants":{"c":"0"},"variables":{},"predicates":{},"functions":{}})",
      R"({"domain":[1],"constants":{},"variables":{},"predicates":{},"functions":{}})",
      R"(["a"])",
  };
  for (const char* t : bad) EXPECT_FALSE(read_interpretation(J(t)).has_value()) << t;
}

TEST(LogicModel, ValidationTable) {
  EXPECT_TRUE(valid(example()).has_value());
  Interpretation sixteen = example(16);
  EXPECT_TRUE(valid(sixteen).has_value());
  refused(example(17), "invalid_model", kDomain, "17 labels");
  Interpretation none = example(1);
  none.domain.clear();
  refused(none, "invalid_model", kDomain, "no labels");
  // This model is reused down to the table, with only its first label overwritten, so each check
  // relies on the assignment just before it.
  Interpretation m = example();
  m.domain[0] = std::string(64, 'x');
  EXPECT_TRUE(valid(m).has_value());
  m.domain[0] = "";
  for (int i = 0; i < 22; ++i) m.domain[0] += "€";  // three bytes each
  // 22 characters make 66 bytes, over the limit of 64, so label length is measured in bytes.
  refused(m, "invalid_model", kDomain, "66 bytes");
  m.domain[0] = "";
  refused(m, "invalid_model", kDomain, "empty label");
  // The second object already has the label o1. The capital O1 below is accepted, since labels are
  // compared with regard to case.
  m.domain[0] = "o1";
  refused(m, "invalid_model", kDomain, "repeated label");
  m.domain[0] = "O1";
  EXPECT_TRUE(valid(m).has_value());

  struct Case {
    const char* label;
    // A lambda without captures converts to this function pointer. A row with an empty code
    // expects the changed model to be valid.
    void (*change)(Interpretation&);
    const char* code;
    const char* message;
  };
  // A missing predicate and an empty one differ: erasing sQ needs an interpretation, while an
  // empty extension is a valid false. A bad value inside a function table gets the table's
  // message, not the one for denotations. The last row breaks both domain and keys, and the domain
  // must be reported first.
  const Case cases[] = {
      {"letter missing", [](Interpretation& i) { i.predicates.erase("sQ"); }, "needs_interpretation", kKeys},
      {"letter false", [](Interpretation& i) { i.predicates["sQ"] = {}; }, "", ""},
      {"letter twice", [](Interpretation& i) { i.predicates["sQ"] = {{}, {}}; }, "invalid_model", kTuples},
      {"letter wrong length", [](Interpretation& i) { i.predicates["sQ"] = {{0}}; }, "invalid_model", kTuples},
      {"undeclared id", [](Interpretation& i) { i.constants["nope"] = 0; }, "needs_interpretation", kKeys},
      {"free variable as constant", [](Interpretation& i) { i.constants["sz"] = 0; }, "needs_interpretation", kKeys},
      {"constant outside", [](Interpretation& i) { i.constants["sc"] = 3; }, "invalid_model", "A denotation is outside the domain."},
      {"variable outside", [](Interpretation& i) { i.variables["sz"] = 3; }, "invalid_model", "A denotation is outside the domain."},
      {"table short", [](Interpretation& i) { i.functions["sg"].pop_back(); }, "needs_interpretation", kTable},
      {"table long", [](Interpretation& i) { i.functions["sg"].push_back(0); }, "needs_interpretation", kTable},
      {"table value outside", [](Interpretation& i) { i.functions["sg"][4] = 3; }, "needs_interpretation", kTable},
      {"all pairs", [](Interpretation& i) {
         i.predicates["sR"].clear();
         for (std::size_t a = 0; a < 3; ++a)
           for (std::size_t b = 0; b < 3; ++b) i.predicates["sR"].push_back({a, b});
       }, "", ""},
      {"pair repeated", [](Interpretation& i) { i.predicates["sR"] = {{0, 1}, {0, 1}}; }, "invalid_model", kTuples},
      {"index outside", [](Interpretation& i) { i.predicates["sP"] = {{3}}; }, "invalid_model", kTuples},
      {"domain before keys", [](Interpretation& i) { i.domain.clear(); i.constants.clear(); }, "invalid_model", kDomain},
  };
  for (const Case& k : cases) {
    // Each row changes its own new model, so rows neither build on one another nor depend on their
    // order.
    Interpretation changed = example();
    k.change(changed);
    if (std::string_view(k.code).empty())
      EXPECT_TRUE(valid(changed).has_value()) << k.label;
    else
      refused(changed, k.code, k.message, k.label);
  }
  syntax::Signature twice = example_signature();
  twice.push_back(twice[0]);
  // The blank interpretation has no domain either, so a message other than kDomain means that the
  // repeated symbol is reported before the domain is examined.
  EXPECT_NE(validate_model(twice, Interpretation{}).error().message, kDomain);
}

struct Run {
  Result<bool> value;
  std::uint64_t visits;
};

// Evaluates with a new budget, so visits holds the cost of this one formula.
Run run(std::string_view text, const Interpretation& m) {
  Budget budget = Budget::default_();
  Assignment assignment;
  auto value = eval(F(text), m, assignment, budget);
  // After a success, eval must have removed the bindings of its quantifiers; after a refusal,
  // leftovers are tolerated. The check has to precede the move of value.
  EXPECT_TRUE(assignment.empty() || !value) << text;
  return {std::move(value), budget.visits};
}

TEST(LogicEvaluate, QuantifiersShortCircuitAndCharges) {
  const Interpretation m = example();  // P holds of 0 and 2
  EXPECT_FALSE(*run("∀x P(x)", m).value);
  // The quantifier costs 1, and each object tried costs 1 plus 2 for P(x), the atom and its term.
  // Two objects give 1 + 2 * 3 = 7. The existential below stops at object 0 and costs 4.
  EXPECT_EQ(run("∀x P(x)", m).visits, 1u + 2 * 3);  // stops after objects 0 and 1
  EXPECT_TRUE(*run("∃x P(x)", m).value);
  EXPECT_EQ(run("∃x P(x)", m).visits, 1u + 3);
  Interpretation all = example();
  all.predicates["sR"].clear();
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = 0; b < 3; ++b) all.predicates["sR"].push_back({a, b});
  EXPECT_TRUE(*run("∀x ∀y R(x, y)", all).value);
  // R(x, y) costs 3, so the inner quantifier costs 1 + 3 * (1 + 3) = 13 and the outer one 1 + 3 *
  // (1 + 13) = 43.
  EXPECT_EQ(run("∀x ∀y R(x, y)", all).visits, 43u);
  // A false antecedent: the antecedent's cost plus one.
  EXPECT_TRUE(*run("P(c) → ∀x ∀y R(x, y)", all).value);
  // P(c) costs 2 and the implication 1; evaluating the consequent as well would add 43.
  EXPECT_EQ(run("P(c) → ∀x ∀y R(x, y)", all).visits, 1u + 2);
  EXPECT_FALSE(*run("P(c) ↔ Q", m).value);
  EXPECT_TRUE(*run("Q ∧ ¬P(c) ∧ (P(z) ∨ ⊥) ∧ ⊤", m).value);
  const Interpretation one = example(1);
  // With a single object, both quantifiers test the same instance and must agree.
  EXPECT_EQ(*run("∀x P(x)", one).value, *run("∃x P(x)", one).value);
}

TEST(LogicEvaluate, TermsEqualityAndShadowing) {
  Interpretation m = example();
  m.functions["sg"] = {0, 0, 0, 0, 0, 2, 0, 0, 0};  // only position 5 (1, 2) maps to 2
  m.variables["sz"] = 2;
  // c is 1 and z is 2, so the cell is 1 * 3 + 2 = 5, and its value 2 lies in P.
  EXPECT_TRUE(*run("P(g(c, z))", m).value);
  EXPECT_FALSE(*run("c = z", m).value);
  m.domain = {"same", "Same", "SAME"};
  // Equality compares objects, so labels that differ only in case do not make 1 and 2 equal.
  EXPECT_FALSE(*run("c = z", m).value);
  // Inner quantifier with the outer one's binder id hides it only inside its body.
  const syntax::Formula shadow =
      forall("x", "x", and_(exists("x", "x", syntax::Formula::Predicate{"sP", {Term::variable("x")}}),
                            syntax::Formula::Predicate{"sP", {Term::variable("x")}}));
  Budget budget = Budget::default_();
  Assignment assignment;
  // At outer object 1 the inner quantifier succeeds with 0, then x must mean 1 again. If the inner
  // binding stayed in place, P(0) would hold and the whole formula would come out true.
  EXPECT_FALSE(*eval(shadow, m, assignment, budget));  // P fails at the outer object 1
  EXPECT_TRUE(assignment.empty());
  // A bound variable beats a free-variable denotation of the same id.
  const syntax::Formula bound = forall("sz", "z", syntax::Formula::Predicate{"sP", {Term::variable("sz")}});
  Interpretation zero = example();
  zero.variables["sz"] = 0;  // P(0) holds, but the bound variable runs through 0, 1, 2
  // The assignment and budget carry over from the evaluation above, which is why the assignment
  // had to be empty again.
  EXPECT_FALSE(*eval(bound, zero, assignment, budget));
}

TEST(LogicEvaluate, Refusals) {
  const Interpretation m = example();
  Assignment a;
  // These calls go to eval without validate_model, so eval itself must detect the gaps. The
  // message also serves as the failure label.
  const auto fails = [&](const syntax::Formula& f, const Interpretation& in, std::string_view code,
                         std::string_view message) {
    Budget budget = Budget::default_();
    Assignment assignment;
    expect_refused(eval(f, in, assignment, budget), code, message, message);
  };
  // The map makes the name a stand for the parameter a1, which a model does not interpret.
  fails(F("P(a)", {{"a", "a1"}}), m, "scope_mismatch", "Close local proof objects before evaluating a model.");
  // The copy is reset from m before each case, so earlier gaps cannot cause the next refusal.
  Interpretation gaps = m;
  gaps.variables.clear();
  fails(F("P(z)"), gaps, "needs_interpretation", "Assign every free variable.");
  gaps = m;
  gaps.constants.clear();
  fails(F("P(c)"), gaps, "needs_interpretation", "Interpret every constant.");
  gaps = m;
  gaps.functions["sf"].pop_back();
  // With c at 2, f(c) needs cell 2, the one just removed; the original c at 1 would still find its
  // cell.
  gaps.constants["sc"] = 2;
  fails(F("P(f(c))"), gaps, "needs_interpretation", "Supply every function cell.");
  gaps = m;
  gaps.predicates.erase("sP");
  fails(F("P(c)"), gaps, "needs_interpretation", "Supply every predicate extension.");
  Budget canceled = Budget::default_();
  canceled.cancel->store(true);
  // The same formula was refused above with scope_mismatch. With the flag set beforehand,
  // cancellation takes precedence, after a single visit has been charged.
  expect_refused(eval(F("P(a)", {{"a", "a1"}}), m, a, canceled), "canceled", "The computation was canceled.");
  EXPECT_EQ(canceled.visits, 1u);
}

}  // namespace
}  // namespace lumaro::logic::model::model_tests
