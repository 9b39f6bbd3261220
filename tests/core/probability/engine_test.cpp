/*
 * Checks how an Engine is built from a specification and input values, and what it then reports:
 * normalization, cardinality, masses, rows, membership and walks over the outcomes. The helpers
 * write a table law and its input cells as JSON, and walk() turns a traversal into two parallel
 * lists that are compared as text. A budget passes through construction and the later calls, so
 * its charges add up, and the limit tests set its counters just below a bound to see where a walk
 * stops. The last two tests cover the readers of exact numbers, input cells and occurrence bounds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/probability/engine.hpp"
#include "core/probability/inputs.hpp"
#include "tests/core/probability/support.hpp"

namespace lumaro::probability::engine_tests {
namespace {

using engine::Engine;
using testing::atom;
using testing::atoms_model;
using testing::expect_failure;
using testing::J;

json::Value exact(std::string_view text) { return json::Value{{"status", "exact"}, {"value", text}}; }

// A model of atoms a, b, c ... under a table law whose row i uses input "w{i}".
json::Value table_model(int n, std::string_view kind = "relativeWeights") {
  // The kind decides what the rows must satisfy: relativeWeights are divided by their sum, while
  // probabilities must already sum to 1. The row letters have to match the outcome ids of
  // atoms_model, which start at a.
  json::Value m = atoms_model(n);
  json::Value entries = json::Value::array();
  for (int i = 0; i < n; ++i)
    entries.push_back({{"outcome", atom(std::string(1, static_cast<char>('a' + i)))}, {"inputId", "w" + std::to_string(i)}});
  m["law"] = {{"kind", kind}, {"entries", entries}};
  return m;
}

// Item i becomes the cell of input w{i}. An empty text leaves that input out altogether, and the
// later ones keep their numbers: {"1", "", "2"} sets w0 and w2.
json::Value weights(const std::vector<std::string>& texts) {
  json::Value v = json::Value::object();
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (!texts[i].empty()) v["w" + std::to_string(i)] = exact(texts[i]);
  return v;
}

// Both lists grow together, one item per visited outcome, so the same index in each refers to the
// same outcome and the positions show the order of the walk.
struct Walk {
  std::vector<std::string> outcomes;
  std::vector<std::string> masses;
};

// Outcomes are kept as their key text and masses in lowest terms, which lets the tests compare
// plain strings. A function that returns a value cannot use ASSERT_TRUE, so a failed walk is
// recorded and what it had gathered is returned.
Walk walk(const Engine& e, algebra::Budget& budget) {
  Walk out;
  auto done = e.each(budget, [&](const json::Value& outcome, const Rational& mass) -> core::Result<void> {
    out.outcomes.push_back(key(outcome));
    out.masses.push_back(mass.display());
    return {};
  });
  EXPECT_TRUE(done.has_value()) << done.error().message;
  return out;
}

TEST(ProbabilityEngine, UniformAndTableLawsGiveExactMassesInAtomOrder) {
  auto budget = testing::budget();
  const model::Specification uniform = testing::read(atoms_model(3));
  const json::Value none = json::Value::object();
  auto e = Engine::new_(uniform, none, budget);
  ASSERT_TRUE(e.has_value()) << e.error().message;
  const Walk w = walk(*e, budget);
  EXPECT_EQ(w.outcomes, (std::vector<std::string>{R"({"id":"a","kind":"atom"})", R"({"id":"b","kind":"atom"})",
                                                  R"({"id":"c","kind":"atom"})"}));
  EXPECT_EQ(w.masses, (std::vector<std::string>{"1/3", "1/3", "1/3"}));
  EXPECT_TRUE(e->normalization().is_one());
  EXPECT_EQ(e->cardinality(), 3);

  // Both tables describe the same law. Weights 1, 1 and 2 are divided by their sum 4, which is
  // reported as the normalization; the probabilities sum to 1 and also show that a decimal and a
  // fraction with spaces are read.
  const struct {
    const char* kind;
    std::vector<std::string> values;
    const char* normalization;
  } tables[] = {{"relativeWeights", {"1", "1", "2"}, "4"}, {"probabilities", {"1/4", "0.25", " 1 / 2 "}, "1"}};
  for (const auto& t : tables) {
    const model::Specification spec = testing::read(table_model(3, t.kind));
    const json::Value values = weights(t.values);
    auto built = Engine::new_(spec, values, budget);
    ASSERT_TRUE(built.has_value()) << built.error().message;
    EXPECT_EQ(walk(*built, budget).masses, (std::vector<std::string>{"1/4", "1/4", "1/2"})) << t.kind;
    EXPECT_EQ(built->normalization().display(), t.normalization);
    // Rows and membership use the key text: member order does not matter.
    auto m = built->mass(J(R"({"kind":"atom","id":"c"})"));
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->display(), "1/2");
  }
}

// Pins which failure is reported when several apply. All-zero probabilities also fail to sum to 1,
// yet the zero total is named. An absent w0 does not hide the negative w1 after it, and when w0
// and w2 are both absent the later one is named.
TEST(ProbabilityEngine, TableLawFailuresInTheirOrder) {
  const struct {
    const char* what;
    const char* kind;
    std::vector<std::string> values;  // empty text: the input is absent
    json::Value extra;                // further cells
    std::string_view code;
    std::string message;
  } cases[] = {
      {"sum 3/4", "probabilities", {"1/4", "1/4", "1/4"}, {}, "probabilities_not_normalized",
       "The exact sum is 3/4; individual probabilities must sum to 1."},
      {"all zero", "probabilities", {"0", "0", "0"}, {}, "zero_total_weight", "At least one outcome needs positive mass."},
      {"incompatible then absent", "relativeWeights", {"1", "", ""},
       J(R"({"w1":{"status":"incompatibleInput","diagnostic":{"code":"x","message":"Not exact."}}})"),
       "incompatible_input", "Not exact."},
      {"two absent: the later", "relativeWeights", {"", "1", ""}, {}, "missing_input", "Input w2 is unset."},
      {"negative after absent", "relativeWeights", {"", "-1", "1"}, {}, "negative_weight",
       "Probabilities and weights must be nonnegative."},
      {"missing cell without message", "relativeWeights", {"1", "1", ""}, J(R"({"w2":{"status":"missingInput"}})"),
       "missing_input", "This input is unavailable."},
      {"exact cell without text", "relativeWeights", {"1", "1", ""}, J(R"({"w2":{"status":"exact","value":1}})"),
       "invalid_probability", "Use an exact input value."},
      {"unreadable value", "relativeWeights", {"1", "1", "1e2"}, {}, "invalid_probability",
       "Use an exact numeric literal."},
  };
  for (const auto& c : cases) {
    json::Value values = weights(c.values);
    if (c.extra.is_object()) values.update(c.extra);
    const model::Specification spec = testing::read(table_model(3, c.kind));
    auto budget = testing::budget();
    auto built = Engine::new_(spec, values, budget);
    ASSERT_FALSE(built.has_value()) << c.what;
    EXPECT_EQ(built.error().code, c.code) << c.what;
    EXPECT_EQ(built.error().message, c.message) << c.what;
  }
}

TEST(ProbabilityEngine, CoverageAndMembership) {
  auto budget = testing::budget();
  json::Value m = table_model(3);
  m["space"]["outcomes"].push_back({{"id", "d"}, {"label", ""}});
  const model::Specification short_table = testing::read(m);
  const json::Value none = json::Value::object();
  // Before any input is read.
  expect_failure(Engine::new_(short_table, none, budget), "law_coverage_mismatch",
                 "Complete the table with exactly one row for every outcome.");

  const model::Specification spec = testing::read(atoms_model(3));
  auto e = Engine::new_(spec, none, budget);
  ASSERT_TRUE(e.has_value());
  // Membership goes by the whole key text, so an extra member, another letter case or a number for
  // the id is outside just as an unknown id is.
  for (const char* outside : {R"({"kind":"atom","id":"a","x":1})", R"({"kind":"Atom","id":"a"})",
                              R"({"kind":"atom","id":"z"})", "null", R"({"kind":"atom","id":1})"})
    expect_failure(e->require_member(J(outside), budget), "outcome_outside_space",
                   "This outcome is outside the captured space.");
  EXPECT_TRUE(e->require_member(J(R"({"kind":"atom","id":"b"})"), budget).has_value());
  // The result has two layers: the outer one carries a failure, the inner one is empty when the
  // rank is past the end. Ranks start at 0, so row 2 is the last of three and row 3 is empty
  // without being an error.
  auto row = e->row(2, budget);
  ASSERT_TRUE(row.has_value() && row->has_value());
  EXPECT_EQ(key(**row), R"({"id":"c","kind":"atom"})");
  EXPECT_FALSE(e->row(3, budget)->has_value());
  // A rank wider than 64 bits must not be narrowed: 2^70 cut to 64 bits would be 0 and return the
  // first outcome.
  counting::BigUint huge = counting::power_of_two(70);
  EXPECT_FALSE(e->row(huge, budget)->has_value());

  // A row outcome outside the space.
  json::Value stray = table_model(3);
  // The table still has three rows for three outcomes, so the count fits and it is the null
  // outcome itself that is refused.
  stray["law"]["entries"][2]["outcome"] = nullptr;
  const model::Specification stray_spec = testing::read(stray);
  expect_failure(Engine::new_(stray_spec, weights({"1", "1", "1"}), budget), "outcome_outside_space",
                 "This outcome is outside the captured space.");
}

TEST(ProbabilityEngine, CountingSpacesResolveCountAndEnumerateInRankOrder) {
  auto budget = testing::budget();
  // Two ordered draws without repetition from three: 6 outcomes.
  const model::Specification spec =
      testing::read(testing::counting_model("[" + testing::named_pool(3) + "]", testing::draw("d", 2, true, false)));
  const json::Value none = json::Value::object();
  auto e = Engine::new_(spec, none, budget);
  ASSERT_TRUE(e.has_value()) << e.error().message;
  EXPECT_EQ(e->cardinality(), 6);
  const Walk w = walk(*e, budget);
  ASSERT_EQ(w.outcomes.size(), 6u);
  EXPECT_EQ(w.outcomes[0], R"([{"memberId":"p0","poolId":"p"},{"memberId":"p1","poolId":"p"}])");
  EXPECT_EQ(w.outcomes[5], R"([{"memberId":"p2","poolId":"p"},{"memberId":"p1","poolId":"p"}])");
  EXPECT_EQ(w.masses[3], "1/6");

  // A filtered space in the order of its base, with the condition applied.
  const std::string filtered = R"({"kind":"constrained","id":"c","base":)" + testing::draw("d", 2, true, true) +
                               R"(,"predicate":{"kind":"occurrences","member":{"poolId":"p","memberId":"p0"},)"
                               R"("comparison":"ge","bound":{"kind":"literal","value":"1"}}})";
  const model::Specification constrained =
      testing::read(testing::counting_model("[" + testing::named_pool(3) + "]", filtered));
  auto f = Engine::new_(constrained, none, budget);
  ASSERT_TRUE(f.has_value()) << f.error().message;
  // Of the 9 ordered pairs with repetition, 2 * 2 = 4 lack p0, which leaves 5. The uniform mass is
  // 1/5 and not 1/9, so the count has to be taken after the filter.
  EXPECT_EQ(f->cardinality(), 5);
  const Walk fw = walk(*f, budget);
  EXPECT_EQ(fw.outcomes.size(), 5u);
  EXPECT_EQ(fw.masses[0], "1/5");

  // An empty space, and one of 2^256 outcomes or more.
  const model::Specification empty =
      testing::read(testing::counting_model("[" + testing::named_pool(1) + "]", testing::draw("d", 2, true, false)));
  expect_failure(Engine::new_(empty, none, budget), "empty_sample_space",
                 "An empty space has no normalized probability law.");
  const model::Specification huge = testing::read(testing::counting_model(
      R"([{"kind":"indexed","id":"p","name":"P","size":{"kind":"literal","value":"4"}}])", testing::draw("d", 128, true, true)));
  // 128 draws from 4 members give 4^128 = 2^256, the smallest number that needs 257 bits.
  expect_failure(Engine::new_(huge, none, budget), "computation_limit", "Space cardinality exceeds 256 bits.");
  // Just below the bound: 3 * 4^127 = 3 * 2^254 outcomes.
  const model::Specification below = testing::read(testing::counting_model(
      R"([{"kind":"indexed","id":"p","name":"P","size":{"kind":"literal","value":"4"}},)"
      R"({"kind":"indexed","id":"q","name":"Q","size":{"kind":"literal","value":"3"}}])",
      R"({"kind":"product","id":"pr","parts":[{"id":"a","label":"","choice":)" + testing::draw("da", 127, true, true) +
          R"(},{"id":"b","label":"","choice":)" + testing::draw("db", 1, true, true, "q") + "}]}"));
  auto near = Engine::new_(below, none, budget);
  ASSERT_TRUE(near.has_value()) << near.error().message;
  // The product multiplies 4^127 by 3 and still fits in 256 bits. Such a space can be sized only
  // by arithmetic, so building an engine for it must not walk the outcomes.
  EXPECT_EQ(near->cardinality(), counting::power_of_two(254) * 3);
  // Under a uniform law the mass follows from the cardinality alone, so even a null outcome gets
  // one; mass() does not stand in for require_member().
  EXPECT_EQ(near->mass(json::Value())->denominator(), counting::decimal(counting::power_of_two(254) * 3));
  // A counting parameter read from the same input values.
  const model::Specification sized = testing::read(testing::counting_model(
      R"([{"kind":"indexed","id":"p","name":"P","size":{"kind":"parameter","parameterId":"n"}}])",
      testing::draw("d", 1, true, true), R"([{"id":"n","name":"n"}])"));
  const json::Value four = J(R"({"n":{"status":"exact","value":"4"}})");
  auto s = Engine::new_(sized, four, budget);
  ASSERT_TRUE(s.has_value()) << s.error().message;
  EXPECT_EQ(s->cardinality(), 4);
  // Indexed members are numbered from 0, so the last of four has index 3, written as a string.
  EXPECT_EQ(key(**s->row(3, budget)), R"([{"index":"3","poolId":"p"}])");
}

TEST(ProbabilityEngine, CandidateLimitAtAndPastItsBound) {
  const json::Value none = json::Value::object();
  // A space of exactly 100,000 outcomes: one full walk passes; a second fails
  // on its first outcome.
  const model::Specification big = testing::read(testing::counting_model(
      R"([{"kind":"indexed","id":"p","name":"P","size":{"kind":"literal","value":"100000"}}])",
      testing::draw("d", 1, true, true)));
  auto budget = testing::frozen_budget();
  auto e = Engine::new_(big, none, budget);
  ASSERT_TRUE(e.has_value());
  std::uint64_t seen = 0;
  const auto count = [&](const json::Value&, const Rational&) -> core::Result<void> {
    ++seen;
    return {};
  };
  ASSERT_TRUE(e->each(budget, count).has_value());
  EXPECT_EQ(seen, 100'000u);
  expect_failure(e->each(budget, count), "computation_limit", "This traversal reached 100,000 candidates.");
  // The refused walk did not reach the visitor: the budget had already counted 100,000 candidates,
  // and the check comes before the call.
  EXPECT_EQ(seen, 100'000u);

  // A filtered space whose base has 150,000 arrangements cannot be counted.
  const std::string wide = R"({"kind":"constrained","id":"c","base":)" + testing::draw("d", 1, true, true) +
                           R"(,"predicate":{"kind":"positionIs","position":0,"member":{"poolId":"p","index":"7"}}})";
  const model::Specification sieve_wide = testing::read(testing::counting_model(
      R"([{"kind":"indexed","id":"p","name":"P","size":{"kind":"literal","value":"150000"}}])", wide));
  auto wide_budget = testing::frozen_budget();
  // An unfiltered draw is counted by arithmetic, but here the filter makes the engine test the
  // arrangements of the base. It gives up at the candidate limit, and the failure surfaces in
  // Engine::new_ because there is no exact cardinality to build on.
  expect_failure(Engine::new_(sieve_wide, none, wide_budget), "computation_limit",
                 "The filtered space has only a partial count.");

  // Past the bound: with 99,998 outcomes examined already, a walk of three sees
  // two and fails on the third.
  auto small_budget = testing::budget();
  const model::Specification three = testing::read(atoms_model(3));
  auto atoms = Engine::new_(three, none, small_budget);
  ASSERT_TRUE(atoms.has_value());
  small_budget.candidates = 99'998;
  seen = 0;
  expect_failure(atoms->each(small_budget, count), "computation_limit", "This traversal reached 100,000 candidates.");
  EXPECT_EQ(seen, 2u);

  // A filtered space counts its base in Engine::new_, then walks it again.
  const std::string filtered = R"({"kind":"constrained","id":"c","base":)" + testing::draw("d", 1, true, true) +
                               R"(,"predicate":{"kind":"positionIs","position":0,"member":{"poolId":"p","index":"7"}}})";
  const model::Specification sieve = testing::read(testing::counting_model(
      R"([{"kind":"indexed","id":"p","name":"P","size":{"kind":"literal","value":"10"}}])", filtered));
  auto sieve_budget = testing::budget();
  auto f = Engine::new_(sieve, none, sieve_budget);
  ASSERT_TRUE(f.has_value()) << f.error().message;
  EXPECT_EQ(f->cardinality(), 1);
  // Setting the counter here discards what Engine::new_ charged. Five base arrangements, indexes 0
  // to 4, use up the limit, and index 7, the only one that passes the filter, is not reached.
  sieve_budget.candidates = 99'995;
  seen = 0;
  expect_failure(f->each(sieve_budget, count), "computation_limit", "The predicate scan reached 100,000 candidates.");
  EXPECT_EQ(seen, 0u);
}

TEST(ProbabilityEngine, IntegerOperationsAndCancellation) {
  const json::Value none = json::Value::object();
  const model::Specification three = testing::read(atoms_model(3));
  auto budget = testing::budget();
  auto e = Engine::new_(three, none, budget);
  ASSERT_TRUE(e.has_value());
  const auto ignore = [](const json::Value&, const Rational&) -> core::Result<void> { return {}; };
  // Building the engine may have charged this budget already, so only the difference belongs to
  // the walk.
  const std::uint64_t before = budget.integer_visits;
  ASSERT_TRUE(e->each(budget, ignore).has_value());
  EXPECT_EQ(budget.integer_visits - before, 9u);  // three per outcome
  budget.integer_visits = 999'997;                 // the first outcome's three reach the bound exactly
  std::uint64_t seen = 0;
  expect_failure(e->each(budget,
                         [&](const json::Value&, const Rational&) -> core::Result<void> {
                           ++seen;
                           return {};
                         }),
                 "computation_limit", "Integer calculation reached one million operations.");
  // The first outcome ends at exactly one million, which is allowed; the second goes past it
  // before its visitor call.
  EXPECT_EQ(seen, 1u);

  auto canceled = testing::canceled_budget();
  expect_failure(e->each(canceled, ignore), "canceled", "The calculation was canceled.");
  // A visitor's failure stops the walk and is returned.
  auto fresh = testing::budget();
  expect_failure(e->each(fresh, [](const json::Value&, const Rational&) -> core::Result<void> {
    return std::unexpected(MathError{"x", "stop"});
  }),
                 "x", "stop");
}

TEST(ProbabilityInputs, ParseReadsIntegersFractionsAndTerminatingDecimals) {
  // Spaces are dropped around the number and around the slash, U+2003 EM SPACE among them. Its
  // literal is split before the 7 because a hexadecimal escape would take that digit in as well.
  // Results come out reduced with the sign on top, so 6/-4 reads as -3/2.
  const struct {
    const char* text;
    const char* value;  // empty: refused with `message`
    const char* message;
  } cases[] = {
      {" 3 / 4 ", "3/4", ""},
      {"-0.5", "-1/2", ""},
      {"+2", "2", ""},
      {"1.", "1", ""},
      {".5", "1/2", ""},
      {"-.25", "-1/4", ""},
      {"\xe2\x80\x83" "7\t", "7", ""},
      {"6/-4", "-3/2", ""},
      {"", "", "Use an exact integer, fraction or terminating decimal."},
      {"   ", "", "Use an exact integer, fraction or terminating decimal."},
      {"1/2/3", "", "Use one rational denominator."},
      {"1.2.3", "", "Use an exact numeric literal."},
      {".", "", "Use an exact numeric literal."},
      {"-", "", "Use an exact numeric literal."},
      {"1e3", "", "Use an exact numeric literal."},
      {"\xd9\xa3", "", "Use an exact numeric literal."},  // ARABIC-INDIC DIGIT THREE
      {"1/0", "", "A rational denominator must be nonzero."},
      {"a/2", "", "A rational numerator and denominator must be decimal integers."},
  };
  for (const auto& c : cases) {
    auto r = parse(c.text);
    if (*c.value) {
      ASSERT_TRUE(r.has_value()) << c.text << ": " << r.error().message;
      EXPECT_EQ(r->display(), c.value) << c.text;
    } else {
      // The fraction reader's own failures keep their code.
      const bool fraction = std::string_view(c.message).starts_with("A rational");
      // So 1/0 and a/2 are refused with invalid_expression, while 1/2/3, which has one slash too
      // many, is refused with invalid_probability.
      expect_failure(r, fraction ? "invalid_expression" : "invalid_probability", c.message);
    }
  }
  EXPECT_TRUE(parse(std::string(160, '1').substr(0, 77)).has_value());
  // 161 ones would form a valid integer, so it is the length that is refused.
  expect_failure(parse(std::string(161, '1')), "invalid_probability",
                 "Use an exact integer, fraction or terminating decimal.");
  EXPECT_EQ(*literal(" 6/8 "), "3/4");
  expect_failure(literal("x"), "invalid_probability", "Use an exact numeric literal.");
}

TEST(ProbabilityInputs, CellsReadBackAndOccurrenceBounds) {
  const json::Value half = cell(*parse("3/4"));
  EXPECT_EQ(json::write(half), R"({"status":"exact","value":"3/4"})");
  // A missing_input failure becomes the status missingInput and reads back with its own code.
  // Another code, such as weird, is not kept: it comes back as incompatible_input with the message
  // unchanged.
  const json::Value values{{"h", half}, {"m", cell(std::unexpected(MathError{"missing_input", "Gone."}))},
                           {"i", cell(std::unexpected(MathError{"weird", "Bad."}))}};
  EXPECT_EQ(input(values, "h")->display(), "3/4");
  expect_failure(input(values, "m"), "missing_input", "Gone.");
  EXPECT_EQ(values["m"]["status"], "missingInput");
  expect_failure(input(values, "i"), "incompatible_input", "Bad.");
  expect_failure(input(values, "nobody"), "missing_input", "Input nobody is unset.");
  // A cell without a status counts as incompatible, and an empty diagnostic message is passed on
  // instead of being replaced by a default.
  expect_failure(input(J(R"({"x":{"diagnostic":{"message":""}}})"), "x"), "incompatible_input", "");

  const auto bound = [](std::string_view text) {
    return Engine::size(json::Value::object(), counting::SizeRef::Literal{std::string(text)});
  };
  EXPECT_EQ(*bound("3"), 3u);
  // The value is judged and not its spelling, so 3/1 is accepted as the integer 3.
  EXPECT_EQ(*bound("3/1"), 3u);
  expect_failure(bound("-1"), "invalid_probability", "Occurrence bounds must be nonnegative integers.");
  expect_failure(bound("1/2"), "invalid_probability", "Occurrence bounds must be nonnegative integers.");
  // This is 2^64, one more than an unsigned 64-bit integer holds; the next line accepts 2^64 - 1.
  expect_failure(bound("18446744073709551616"), "invalid_probability", "Occurrence bound exceeds its input limit.");
  EXPECT_EQ(*bound("18446744073709551615"), 18446744073709551615u);
  // A parameter id is looked up as an input id, so the failure is the one that input() gives for
  // an unset input.
  expect_failure(Engine::size(json::Value::object(), counting::SizeRef::Parameter{"k"}), "missing_input",
                 "Input k is unset.");
}

}  // namespace
}  // namespace lumaro::probability::engine_tests
