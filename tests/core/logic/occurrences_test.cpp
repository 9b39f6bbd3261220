// Occurrence replacement: paths through formulas and terms, and every refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/logic/kernel/occurrences.hpp"
#include "tests/core/logic/proof_support.hpp"

namespace lumaro::logic::kernel::occurrences_tests {
namespace {

using namespace lumaro::logic::testing;
using syntax::Term;

// Swaps chosen copies of one term for another in small parsed formulas and compares the resulting
// tree, or the refusal, with the expected text. A path is a list of child indexes, counted from 0
// and followed down from the root of the formula. The refusal cases and most of the successful
// ones ask for c to become f(c).
const Term c = Term::constant("sc");
const Term fc = Term::apply("sf", {Term::constant("sc")});

TEST(LogicOccurrences, ReplacesOnlyTheNamedOccurrences) {
  const auto r = replace_occurrences(F("R(c, c)"), c, fc, {{1}});
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(tree(*r), "sR(sc,sf(sc))");
  const auto inside = replace_occurrences(F("∀x R(x, c)"), c, fc, {{0, 1}});
  ASSERT_TRUE(inside.has_value());
  EXPECT_EQ(tree(*inside), "forall[t:b0 x](sR(t:b0,sf(sc)))");
  // Path {0, 0, 0} goes to the left side, into the outer f, then into the inner f, and lands on
  // its c; {1} is the right side. Both replacements come from one call.
  const auto deep = replace_occurrences(F("f(f(c)) = c"), c, fc, {{0, 0, 0}, {1}});
  ASSERT_TRUE(deep.has_value());
  EXPECT_EQ(tree(*deep), "sf(sf(sf(sc)))=sf(sc)");
  // A bound variable can be replaced when it is named by its binder id, t:b0, and not by its
  // display name x.
  const auto variable = replace_occurrences(F("∀x R(x, c)"), Term::variable("t:b0"), c, {{0, 0}});
  ASSERT_TRUE(variable.has_value());
  EXPECT_EQ(tree(*variable), "forall[t:b0 x](sR(sc,sc))");
}

TEST(LogicOccurrences, Refusals) {
  const std::vector<std::uint64_t> long_path(65, 0);
  // These 129 paths are also duplicates, so the expected message shows that the count is checked
  // before distinctness.
  std::vector<OccurrencePath> many(129, OccurrencePath{0});
  struct Case {
    const char* label;
    const char* formula;
    std::vector<OccurrencePath> paths;
    const char* message;
  };
  const Case cases[] = {
      {"none", "P(c)", {}, "Select one or more bounded term paths."},
      {"129", "P(c)", many, "Select one or more bounded term paths."},
      {"65 steps", "P(c)", {long_path}, "Select one or more bounded term paths."},
      {"prefix", "P(f(c))", {{0}, {0, 1}}, "Term occurrences must be distinct and nonoverlapping."},
      {"twice", "R(c, c)", {{1}, {1}}, "Term occurrences must be distinct and nonoverlapping."},
      {"empty alone", "P(c)", {{}}, "Select a term inside the formula."},
      {"empty with another", "P(c)", {{}, {0}}, "Term occurrences must be distinct and nonoverlapping."},
      {"bound variable", "∀x R(x, c)", {{0, 0}}, "The selected term does not match the equality."},
      {"into a constant", "f(f(c)) = c", {{0, 0, 0, 0}}, "This path does not identify a term."},
      {"stops on formula", "¬P(c)", {{0}}, "Select a term inside the formula."},
      {"into truth", "⊤", {{0}}, "This path does not identify a term."},
      {"step 2 of and", "Q ∧ Q", {{2}}, "This path does not identify a term."},
      {"step 1 of not", "¬P(c)", {{1, 0}}, "This path does not identify a term."},
      {"argument out of range", "P(c)", {{1}}, "This path does not identify a term."},
  };
  // Overlap is judged before a path is followed: {0, 1} leads nowhere in P(f(c)), yet with {0} it
  // is refused as overlapping. The empty path is a prefix of any other, so its message changes
  // once a second path joins it.
  for (const Case& k : cases)
    expect_refused(replace_occurrences(F(k.formula), c, fc, k.paths), "invalid_occurrences", k.message, k.label);
}

}  // namespace
}  // namespace lumaro::logic::kernel::occurrences_tests
