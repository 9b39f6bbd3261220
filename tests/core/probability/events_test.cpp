/*
 * Checks exact event masses and variable values on small spaces that can be worked out by hand,
 * and the code and message with which bad definitions fail. Helpers parse JSON text into an
 * expression or definition, which then goes to an engine held together with its model, inputs and
 * budget. The engine is asked to validate it against the model, to answer on one outcome, or to
 * give the mass over the whole space. Validation and evaluation are tested apart, because an
 * expression the first refuses can still get an answer from the second. Calls on one fixture share
 * its budget and the counters add up, so cost checks depend on call order or on a difference.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/probability/engine.hpp"
#include "tests/core/probability/support.hpp"

namespace lumaro::probability::events_tests {
namespace {

using engine::Engine;
using testing::atom;
using testing::expect_failure;
using testing::J;

// Parses without resolving names against a model, so tests can build expressions with unknown
// event, member or parameter ids and see the engine refuse them.
model::EventExpr expr(std::string_view text) {
  auto e = model::read_event_expr(J(text));
  EXPECT_TRUE(e.has_value()) << text;
  // A parse failure is already recorded by the EXPECT above. The default expression just lets the
  // helper return a value, which an ASSERT could not do here, since it returns nothing.
  return e ? *e : model::EventExpr{};
}

// Gets a variable definition by placing the text in a one-variable model, reading that whole model
// and taking the variable back out. The atoms model is a mere carrier: paths and pool ids in the
// text, such as part "x" or pool "p", mean something only to the engine the definition is later
// given to.
model::VariableExpr definition(std::string_view text) {
  json::Value m = testing::atoms_model();
  m["variables"] = json::Value::array({{{"id", "v"}, {"name", ""}, {"definition", J(text)}}});
  auto spec = model::read_specification(m);
  EXPECT_TRUE(spec.has_value()) << text;
  return spec ? spec->variables[0].definition : model::VariableExpr{};
}

// A space of pairs: part "x" an ordered draw of two from {p0, p1, p2} with
// repetition (9 outcomes), part "y" a choice between alternative "a" (one
// member of q) and "b" (a product of nothing): 9 * (2 + 1) = 27 outcomes.
json::Value pairs_model() {
  // The arguments are the pools, the root choice and the parameters. The product with no parts has
  // exactly one outcome, the empty object, which is why "b" adds 1 to the count and not 0.
  // Parameter "k" gets its value from the inputs passed beside the model.
  return testing::counting_model(
      "[" + testing::named_pool(3) + "," + testing::named_pool(2, "q") + "]",
      R"({"kind":"product","id":"pr","parts":[{"id":"x","label":"","choice":)" + testing::draw("dx", 2, true, true) +
          R"(},{"id":"y","label":"","choice":{"kind":"taggedUnion","id":"u","alternatives":[{"id":"a","label":"","choice":)" +
          testing::draw("da", 1, true, true, "q") +
          R"(},{"id":"b","label":"","choice":{"kind":"product","id":"none","parts":[]}}]}}]})",
      R"([{"id":"k","name":"k"}])");
}

// Keeps the model, inputs, budget and engine alive together for one test. The engine is declared
// last, so it is destroyed before the other members. The budget already carries whatever building
// the engine charged, so a test that counts visits must take a reading first.
struct Built {
  model::Specification spec;
  json::Value values;
  algebra::Budget budget = testing::budget();
  std::optional<Engine> engine;
  explicit Built(const json::Value& model, json::Value inputs = json::Value::object())
      : spec(testing::read(model)), values(std::move(inputs)) {
    auto e = Engine::new_(spec, values, budget);
    EXPECT_TRUE(e.has_value()) << e.error().message;
    // The engine comes out of a result that may hold an error, so it cannot be set in the
    // initializer list; the optional stays empty until the build has succeeded.
    if (e) engine.emplace(std::move(*e));
  }
  // Returns the mass as text, so an expected value is written as a reduced fraction such as "1/2".
  // On failure it returns an empty string, which matches no expected mass.
  std::string mass(std::string_view event) {
    auto m = engine->event_mass(expr(event), budget);
    EXPECT_TRUE(m.has_value()) << event << ": " << m.error().message;
    return m ? m->display() : "";
  }
};

// Complement, empty, whole and a plain list of outcomes are answered with no candidate counted,
// while a union makes the engine walk the space.
TEST(ProbabilityEvents, DirectKindsNeedNoEnumeration) {
  Built b(testing::atoms_model(4));
  // The second key has its members in the other order and must still name atom b. Two of four
  // equally likely atoms are listed, so the complement is 2/4 = 1/2.
  const std::string two = R"({"kind":"outcomes","keys":[{"kind":"atom","id":"a"},{"id":"b","kind":"atom"}]})";
  EXPECT_EQ(b.mass(R"({"kind":"not","term":)" + two + "}"), "1/2");
  EXPECT_EQ(b.mass(R"({"kind":"empty"})"), "0");
  EXPECT_EQ(b.mass(R"({"kind":"whole"})"), "1");
  // This must stay ahead of the union below: the counter is never reset, and the union raises it
  // to 4, one for each atom.
  EXPECT_EQ(b.budget.candidates, 0u);
  EXPECT_EQ(b.mass(R"({"kind":"any","terms":[{"kind":"outcomes","keys":[{"kind":"atom","id":"a"}]},
                                              {"kind":"outcomes","keys":[{"kind":"atom","id":"b"}]}]})"),
            "1/2");
  EXPECT_EQ(b.budget.candidates, 4u);
  // A key outside the space fails the check; evaluation only compares.
  const auto stray = expr(R"({"kind":"outcomes","keys":[{"kind":"atom","id":"z"}]})");
  expect_failure(b.engine->validate_event(stray, b.budget), "outcome_outside_space",
                 "This outcome is outside the captured space.");
  // Atom z is not in the space, yet evaluating the expression on atom a is no error: a differs
  // from the one key, so the answer is false.
  EXPECT_FALSE(*b.engine->event(stray, atom("a"), b.budget));
}

TEST(ProbabilityEvents, ReferenceChainsChargeOnePerStep) {
  json::Value m = testing::atoms_model(4);
  m["events"] = J(R"([{"id":"base","name":"","expression":{"kind":"outcomes","keys":[{"kind":"atom","id":"c"}]}},
                      {"id":"mid","name":"","expression":{"kind":"ref","eventId":"base"}},
                      {"id":"top","name":"","expression":{"kind":"ref","eventId":"mid"}}])");
  Built b(m);
  // Read after the fixture is built, so that charges made while building the engine are left out
  // of the difference.
  const std::uint64_t before = b.budget.integer_visits;
  // "mid" leads to "base", which lists c, one of four atoms. The charges are 1 on entry, 2 for
  // following "mid" and "base", and 1 for the single key: 4.
  EXPECT_EQ(b.mass(R"({"kind":"ref","eventId":"mid"})"), "1/4");
  // One on entry, one per reference followed, one per key's membership test.
  EXPECT_EQ(b.budget.integer_visits - before, 4u);
  EXPECT_EQ(b.budget.candidates, 0u);
  expect_failure(b.engine->event_mass(expr(R"({"kind":"ref","eventId":"nothing"})"), b.budget), "invalid_probability",
                 "Choose a named event in this model.");
}

TEST(ProbabilityEvents, PathsThroughAlternativesAndPrimitiveConditions) {
  Built b(pairs_model(), J(R"({"k":{"status":"exact","value":"1"}})"));
  // The masses below rest on this count, since each of the 27 outcomes weighs 1/27.
  EXPECT_EQ(b.engine->cardinality(), 27);
  const std::string x = R"([{"kind":"productPart","partId":"x"}])";
  const std::string ya = R"([{"kind":"productPart","partId":"y"},{"kind":"alternative","alternativeId":"a"}])";
  const auto occ = [](std::string_view member, std::string_view comparison, std::string_view bound) {
    return R"({"kind":"occurrences","member":{"poolId":"p","memberId":")" + std::string(member) + R"("},"comparison":")" +
           std::string(comparison) + R"(","bound":)" + std::string(bound) + "}";
  };
  // No p0 among two draws: (2/3)^2.
  EXPECT_EQ(b.mass(R"({"kind":"primitive","path":)" + x + R"(,"predicate":)" +
                   occ("p0", "le", R"({"kind":"literal","value":"0"})") + "}"),
            "4/9");
  // Exactly k = 1 p0: 2 * 1/3 * 2/3.
  EXPECT_EQ(b.mass(R"({"kind":"primitive","path":)" + x + R"(,"predicate":)" +
                   occ("p0", "eq", R"({"kind":"parameter","parameterId":"k"})") + "}"),
            "4/9");
  // Alternative "a" holds 2 of the 3 values of y, so 18 of 27 outcomes.
  EXPECT_EQ(b.mass(R"({"kind":"tagIs","path":[{"kind":"productPart","partId":"y"}],"alternativeId":"a"})"), "2/3");
  // Through an alternative the outcome did not take: false, not an error.
  const std::string q0 = R"({"kind":"primitive","path":)" + ya +
                         R"(,"predicate":{"kind":"positionIs","position":0,"member":{"poolId":"q","memberId":"q0"}}})";
  // One of y's three values is q0 under "a", giving 9/27. The 9 outcomes that took "b" count as
  // false and remain in the total, so the result is 1/3 and not the 1/2 that holds within "a".
  EXPECT_EQ(b.mass(q0), "1/3");
  const json::Value other = J(R"({"x":[{"memberId":"p0","poolId":"p"},{"memberId":"p0","poolId":"p"}],
                                  "y":{"alternativeId":"b","outcome":{}}})");
  // The same untaken path has two results: a condition on it is false, but a variable has no
  // number to give and fails.
  EXPECT_FALSE(*b.engine->event(expr(q0), other, b.budget));
  expect_failure(b.engine->variable(definition(R"({"kind":"occurrences","path":)" + ya +
                                               R"(,"member":{"poolId":"q","memberId":"q0"}})"),
                                    other, b.budget),
                 "invalid_probability", "Select a total primitive value.");

  // Checks against the resolved draw.
  const auto primitive = b.engine->primitive_at(model::read_path(J(x)).value());
  ASSERT_TRUE(primitive.has_value());
  // Positions count from 0, so a draw of two has positions 0 and 1, and 2 is the first one
  // refused. The path is empty because the predicate is taken out and checked directly against the
  // primitive found above.
  const auto position = expr(R"({"kind":"primitive","path":[],"predicate":{"kind":"positionIs","position":2,
                                  "member":{"poolId":"p","memberId":"p0"}}})");
  expect_failure(b.engine->validate_predicate(std::get<model::EventExpr::Primitive>(position).predicate, **primitive,
                                              b.budget),
                 "invalid_probability", "The position is outside this draw.");
  // A bound naming a parameter needs an input when validated, so the unset "absent" is reported as
  // a missing input and not as a malformed event.
  expect_failure(b.engine->validate_event(expr(R"({"kind":"primitive","path":)" + x + R"(,"predicate":)" +
                                               occ("p0", "ge", R"({"kind":"parameter","parameterId":"absent"})") + "}"),
                                          b.budget),
                 "missing_input", "Input absent is unset.");
  // An empty path stops at the root, which is a product and not a draw. The next check differs in
  // that its path cannot be followed at all.
  expect_failure(b.engine->primitive_at({}), "invalid_probability", "Select a primitive.");
  expect_failure(b.engine->primitive_at(model::read_path(J(R"([{"kind":"productPart","partId":"z"}])")).value()),
                 "invalid_probability", "Select a captured primitive path.");
  // Following a path: a missing product member fails.
  expect_failure(Engine::path_outcome(b.spec, model::read_path(J(x)).value(), J(R"({"y":1})")), "invalid_probability",
                 "Missing product component.");
  // Compares addresses: an empty path gives back a pointer to the caller's own outcome, not to a
  // copy, so the outcome must outlive the pointer.
  EXPECT_EQ(*Engine::path_outcome(b.spec, {}, other), &other);
}

// Evaluation does not stop at a term that settles the answer, so the charge does not depend on the
// order of the terms or on their truth.
TEST(ProbabilityEvents, AllAndAnyEvaluateEveryTerm) {
  Built b(testing::atoms_model(2));
  const auto cost = [&](std::string_view event) {
    const std::uint64_t before = b.budget.integer_visits;
    EXPECT_TRUE(b.engine->event(expr(event), atom("a"), b.budget).has_value());
    return b.budget.integer_visits - before;
  };
  // The first term already decides each of these two events. The cost is still 3, one for the
  // event and one for each of its two terms; stopping early would give 2.
  EXPECT_EQ(cost(R"({"kind":"all","terms":[{"kind":"empty"},{"kind":"whole"}]})"), 3u);
  EXPECT_EQ(cost(R"({"kind":"any","terms":[{"kind":"whole"},{"kind":"empty"}]})"), 3u);
  // With no terms, "all" holds and "any" does not, the usual values for an empty conjunction and
  // disjunction.
  EXPECT_TRUE(*b.engine->event(model::EventExpr::All{}, atom("a"), b.budget));
  EXPECT_FALSE(*b.engine->event(model::EventExpr::Any{}, atom("a"), b.budget));
}

TEST(ProbabilityEvents, VariablesAndComparisons) {
  json::Value m = pairs_model();
  m["parameters"].push_back({{"id", "t"}, {"name", "T"}});
  m["events"] = J(R"([{"id":"a","name":"","expression":{"kind":"tagIs","path":[{"kind":"productPart","partId":"y"}],"alternativeId":"a"}}])");
  // "t" is an input that carries a diagnostic in place of a value. The engine still builds with
  // it, and the failure appears when a threshold that uses "t" is validated.
  Built b(m, J(R"({"k":{"status":"exact","value":"1"},"t":{"status":"incompatibleInput","diagnostic":{"code":"c","message":"No."}},
                   "s0":{"status":"exact","value":"1"},"s1":{"status":"exact","value":"1/2"},"s2":{"status":"exact","value":"-3"}})"));
  // Draws p1 twice, so repeats must be counted each time: the count of p1 is 2, and the member sum
  // is 1/2 + 1/2 = 1.
  const json::Value twice = J(R"({"x":[{"memberId":"p1","poolId":"p"},{"memberId":"p1","poolId":"p"}],
                                  "y":{"alternativeId":"a","outcome":[{"memberId":"q0","poolId":"q"}]}})");
  const auto value = [&](std::string_view text, const json::Value& outcome) {
    auto v = b.engine->variable(definition(text), outcome, b.budget);
    EXPECT_TRUE(v.has_value()) << text << ": " << v.error().message;
    return v ? v->display() : "";
  };
  const std::string x = R"([{"kind":"productPart","partId":"x"}])";
  EXPECT_EQ(value(R"({"kind":"occurrences","path":)" + x + R"(,"member":{"poolId":"p","memberId":"p1"}})", twice), "2");
  EXPECT_EQ(value(R"({"kind":"occurrences","path":)" + x + R"(,"member":{"poolId":"p","memberId":"p2"}})", twice), "0");
  const std::string sum = R"({"kind":"memberSum","path":)" + x +
                          R"(,"values":[{"member":{"poolId":"p","memberId":"p0"},"inputId":"s0"},
                                        {"member":{"poolId":"p","memberId":"p1"},"inputId":"s1"},
                                        {"member":{"poolId":"p","memberId":"p2"},"inputId":"s2"}]})";
  EXPECT_EQ(value(sum, twice), "1");
  EXPECT_EQ(value(R"({"kind":"indicator","eventId":"a"})", twice), "1");
  EXPECT_TRUE(b.engine->validate_variable(definition(sum), b.budget).has_value());
  // Only p0 has a value here. Validation refuses the gap for the pool as a whole, while evaluation
  // on this outcome fails when it needs the value of p1.
  const std::string partial = R"({"kind":"memberSum","path":)" + x +
                              R"(,"values":[{"member":{"poolId":"p","memberId":"p0"},"inputId":"s0"}]})";
  expect_failure(b.engine->validate_variable(definition(partial), b.budget), "invalid_probability",
                 "Supply a value for every member, including zero-mass members.");
  expect_failure(b.engine->variable(definition(partial), twice, b.budget), "invalid_probability",
                 "A member value is missing.");
  // Outcomes that took "b" have no draw at this path, so a sum over it would have no value there.
  // The path is refused for that reason, before the empty list of values matters.
  expect_failure(b.engine->validate_variable(definition(R"({"kind":"memberSum","path":[{"kind":"productPart","partId":"y"},
                 {"kind":"alternative","alternativeId":"a"}],"values":[]})"), b.budget),
                 "invalid_probability", "Choose a mandatory primitive path.");
  expect_failure(b.engine->validate_variable(definition(R"({"kind":"occurrences","path":)" + x +
                                                        R"(,"member":{"poolId":"q","memberId":"q0"}})"),
                                             b.budget),
                 "invalid_counting", "A referenced member is outside this pool.");
  expect_failure(b.engine->validate_variable(definition(R"({"kind":"valueTable","entries":[]})"), b.budget),
                 "law_coverage_mismatch", "Complete the table with exactly one row for every outcome.");

  // valueCompare: the threshold equal to the value holds under "ge"; an
  // incompatible parameter threshold fails the check.
  json::Value with_compare = m;
  with_compare["variables"] = json::Value::array({{{"id", "n"}, {"name", ""}, {"definition", J(R"({"kind":"occurrences","path":)" + x + R"(,"member":{"poolId":"p","memberId":"p1"}})")}}});
  Built c(with_compare, b.values);
  // The count is 2, equal to the threshold, so "ge" holds. Below, "2.0" must be read as the same
  // number, which makes "lt" false.
  EXPECT_TRUE(*c.engine->event(expr(R"({"kind":"valueCompare","variableId":"n","comparison":"ge","value":{"kind":"literal","value":"2"}})"),
                               twice, c.budget));
  EXPECT_FALSE(*c.engine->event(expr(R"({"kind":"valueCompare","variableId":"n","comparison":"lt","value":{"kind":"literal","value":"2.0"}})"),
                                twice, c.budget));
  // The reported code follows the input's status, not the diagnostic's own code "c"; the message
  // "No." is passed on unchanged.
  expect_failure(c.engine->validate_event(expr(R"({"kind":"valueCompare","variableId":"n","comparison":"eq","value":{"kind":"parameter","parameterId":"t"}})"),
                                          c.budget),
                 "incompatible_input", "No.");
  expect_failure(c.engine->validate_event(expr(R"({"kind":"valueCompare","variableId":"zz","comparison":"eq","value":{"kind":"literal","value":"1"}})"),
                                          c.budget),
                 "invalid_probability", "Choose a numeric variable in this model.");
  // P(n >= 1) = 1 - (2/3)^2 = 5/9, by enumeration.
  EXPECT_EQ(c.mass(R"({"kind":"valueCompare","variableId":"n","comparison":"ge","value":{"kind":"parameter","parameterId":"k"}})"), "5/9");

  // Comparisons are named by words. The symbol is refused even though the two numbers are equal
  // and the comparison it suggests would hold.
  expect_failure(engine::compare(Rational::one(), Rational::one(), "<="), "invalid_probability",
                 "Choose a numeric comparison.");
  // Compares 0 on the left with 1 on the right, so swapped operands would flip the four ordering
  // words; "eq" and "ne" are checked for completeness.
  for (const auto& [word, holds] : std::vector<std::pair<const char*, bool>>{
           {"eq", false}, {"ne", true}, {"lt", true}, {"le", true}, {"gt", false}, {"ge", false}})
    EXPECT_EQ(*engine::compare(Rational::zero(), Rational::one(), word), holds) << word;
}

TEST(ProbabilityEvents, ValueTablesMatchRowsWhateverTheirKeyOrder) {
  json::Value m = testing::atoms_model(2);
  m["variables"] = J(R"([{"id":"v","name":"","definition":{"kind":"valueTable","entries":[
      {"outcome":{"kind":"atom","id":"a"},"inputId":"x"},{"outcome":{"id":"b","kind":"atom"},"inputId":"y"}]}}])");
  // Input y is unset, but the table still answers 5 on atom a, because evaluation needs just the
  // matching row. Validation looks at the inputs of the rows too, so it fails on y although the
  // rows cover both atoms.
  Built b(m, J(R"({"x":{"status":"exact","value":"5"},"y":{"status":"missingInput","diagnostic":{"code":"missing_input","message":"Set y."}}})"));
  const model::VariableExpr& table = b.spec.variables[0].definition;
  EXPECT_EQ(b.engine->variable(table, atom("a"), b.budget)->display(), "5");
  expect_failure(b.engine->variable(table, atom("b"), b.budget), "missing_input", "Set y.");
  // Atom c is neither in the space nor in a row. Evaluation reports the absent row, which is a
  // different failure from a row whose input has no value.
  expect_failure(b.engine->variable(table, atom("c"), b.budget), "invalid_probability",
                 "This variable has no value for this outcome.");
  expect_failure(b.engine->validate_variable(table, b.budget), "missing_input", "Set y.");
}

}  // namespace
}  // namespace lumaro::probability::events_tests
