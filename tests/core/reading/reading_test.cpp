/*
 * Written lines are checked in Portuguese and English notation, first as points and then as the
 * rewritten text that the engine gets. The tables carry one expected result for each notation,
 * because the same comma can be a decimal mark, a thousands mark or a separator. The later tests
 * take up the pieces the rewriting rests on: decimal marks, the classes of digits and letters, and
 * the shared patterns. A line that no rule fits is expected back unchanged, not as an error.
 */
#include "core/reading/reading.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/notation/notation.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/points.hpp"
#include "core/scalar/text.hpp"

namespace lumaro::marking::reading {
namespace {

const notation::Notation& pt() { return notation::Notation::portuguese(); }
// The lookup result is dereferenced at once, so the notation table must have a row for "en".
const notation::Notation& en() { return *notation::Notation::row("en"); }

Point named(std::string x, std::string y, std::string name) { return Point{std::move(x), std::move(y), std::move(name)}; }
// Having no name is nullopt, not an empty string, so a reader that returned "" for "(2, 3)" would
// fail the comparison.
Point unnamed(std::string x, std::string y) { return Point{std::move(x), std::move(y), std::nullopt}; }

// A point is the whole line: one optional capital, an optional "=", and a bracket with two written
// numbers. The notation decides which numbers count, so "(1,5; 2)" is a point only in Portuguese
// and "(2.5; 3)" only in English. With commas in both roles "(2,5, 3)" is refused in both, while
// "(2, 3)" is read in both. Letters, a plus sign or a third coordinate also refuse the line.
TEST(ReadingPoints, ReadsWholeLinesThatArePointsInEitherNotation) {
  struct Case {
    std::string_view text;
    std::optional<Point> portuguese;
    std::optional<Point> english;
  };
  const Case cases[] = {
      {"A = (2; −1)", named("2", "−1", "A"), named("2", "−1", "A")},
      {"(3/4; -2)", unnamed("3/4", "-2"), unnamed("3/4", "-2")},
      {"B(1.5, 2)", std::nullopt, named("1.5", "2", "B")},
      {"(1,5; 2)", unnamed("1,5", "2"), std::nullopt},
      {"(2, 3)", unnamed("2", "3"), unnamed("2", "3")},
      {"(2,5, 3)", std::nullopt, std::nullopt},
      {"(2.5; 3)", std::nullopt, unnamed("2.5", "3")},
      {"(2)", std::nullopt, std::nullopt},
      {"a = (2; 3)", std::nullopt, std::nullopt},
      {"A = (2; 3) + 1", std::nullopt, std::nullopt},
      {"  C = ( 2 ; 3 ) ", named("2", "3", "C"), named("2", "3", "C")},
      {"C=(−1/2;0)", named("−1/2", "0", "C"), named("−1/2", "0", "C")},
      {"(x; 3)", std::nullopt, std::nullopt},
      {"(2; 3; 4)", std::nullopt, std::nullopt},
      {"(+2; 3)", std::nullopt, std::nullopt},
      {"AB = (2; 3)", std::nullopt, std::nullopt},
      {"(;3)", std::nullopt, std::nullopt},
  };
  for (const auto& [text, portuguese, english] : cases) {
    EXPECT_EQ(point_of_in(text, pt()), portuguese) << text;
    // The form without a notation must agree with the Portuguese one.
    EXPECT_EQ(point_of(text), portuguese) << text;
    EXPECT_EQ(point_of_in(text, en()), english) << text;
  }
}

// Several rewritings can meet in one line. "x = 1,5 ∨ x = 2" first needs 1.5 in Portuguese and
// then becomes the product ((x) − (1.5))·((x) − (2)) = 0, which is zero exactly when one of the
// alternatives holds. "V = (x_V; 3)" gets its U but is not split into coordinates, since U is not
// a written number.
TEST(ReadingLine, ReadsWrittenLinesForTheEngine) {
  struct Case {
    std::string_view text;
    std::string_view portuguese;
    std::string_view english;
  };
  // The unchanged rows mark the limits of each rule. A product sign needs a closed bracket that
  // holds the same letter, so "f(x)" and "x(x" stay. Commas directly inside mdc or mmc separate
  // arguments, but in an inner bracket they are decimal marks again: "mdc((4,6),8)" gives
  // "mdc((4.6),8)". English drops a comma only before groups of three digits, so "1,0000" stays.
  // Alternatives need spaces around "∨", only one "±" is opened out, and a chain is split only
  // when it has exactly two inequality signs.
  const Case cases[] = {
      // A letter before a bracket that holds it is a product.
      {"x(x+1)", "x·(x+1)", "x·(x+1)"},
      {"2x(x-1)", "2x·(x-1)", "2x·(x-1)"},
      {"x(x+1)(x-1)", "x·(x+1)(x-1)", "x·(x+1)(x-1)"},
      {"a(a+b(b-1))", "a·(a+b·(b-1))", "a·(a+b·(b-1))"},
      {"f(x)", "f(x)", "f(x)"},
      {"sen(x)", "sen(x)", "sen(x)"},
      {"x(2)", "x(2)", "x(2)"},
      {"x(", "x(", "x(", },
      {"x(x", "x(x", "x(x"},
      {"\\pi(x)", "\\pi(x)", "\\pi(x)"},
      {"\\x(x)", "\\x(x)", "\\x(x)"},
      {"α(α+1)", "α·(α+1)", "α·(α+1)"},
      // Decimal marks.
      {"3,14", "3.14", "3,14"},
      {"mdc(12,18)", "mdc(12,18)", "mdc(12,18)"},
      {"mmc (4,6) + 0,5", "mmc (4,6) + 0.5", "mmc (4,6) + 0,5"},
      {"m.d.c.(4,6)·(1,5)", "m.d.c.(4,6)·(1.5)", "m.d.c.(4,6)·(1,5)"},
      {"mdc((4,6),8)", "mdc((4.6),8)", "mdc((4,6),8)"},
      {"1,000", "1.000", "1000"},
      {"1,000,000", "1.000.000", "1000000"},
      {"1,0000", "1.0000", "1,0000"},
      {"1,5", "1.5", "1,5"},
      {",500", ",500", ",500"},
      {"2,5x", "2.5x", "2,5x"},
      // Vertex coordinates.
      {"x_V = 2", "U = 2", "U = 2"},
      {"y_{V}=-1", "W=-1", "W=-1"},
      {"x_{ v } + yV", "U + W", "U + W"},
      {"x_w", "x_w", "x_w"},
      // Points.
      {"A = (2; −1)", "x = 2 ∧ y = −1", "x = 2 ∧ y = −1"},
      {"(2,5; 3)", "x = 2.5 ∧ y = 3", "(2,5; 3)"},
      {"V = (x_V; 3)", "V = (U; 3)", "V = (U; 3)"},
      // Plus-minus and alternatives of equations.
      {"x = 2 ± 3", "((x) − (2 + 3))·((x) − (2 − 3)) = 0", "((x) − (2 + 3))·((x) − (2 − 3)) = 0"},
      {"x = 1 ∨ x = 2", "((x) − (1))·((x) − (2)) = 0", "((x) − (1))·((x) − (2)) = 0"},
      {"x = 1 ∨ x = 2 ∨ x = 3", "((x) − (1))·((x) − (2))·((x) − (3)) = 0",
       "((x) − (1))·((x) − (2))·((x) − (3)) = 0"},
      {"x=1∨x=2", "x=1∨x=2", "x=1∨x=2"},
      {"x = 1 ∨ x > 2", "x = 1 ∨ x > 2", "x = 1 ∨ x > 2"},
      {"x = ±2 ± 1", "x = ±2 ± 1", "x = ±2 ± 1"},
      // Under "≠" the value is neither: the two conditions hold together.
      {"x ≠ ±3", "x ≠ +3 ∧ x ≠ −3", "x ≠ +3 ∧ x ≠ −3"},
      {"x ≠ 2 ± √3", "x ≠ 2 + √3 ∧ x ≠ 2 − √3", "x ≠ 2 + √3 ∧ x ≠ 2 − √3"},
      {"x ≥ ±3", "x ≥ +3 ∨ x ≥ −3", "x ≥ +3 ∨ x ≥ −3"},
      // ... also as one condition of a conjunction, and an equation there is
      // its two values as one equation of a product.
      {"x > 0 ∧ x ≠ ±3", "x > 0 ∧ x ≠ +3 ∧ x ≠ −3", "x > 0 ∧ x ≠ +3 ∧ x ≠ −3"},
      {"x ≠ ±3 ∧ x > 0", "x ≠ +3 ∧ x ≠ −3 ∧ x > 0", "x ≠ +3 ∧ x ≠ −3 ∧ x > 0"},
      {"x = ±3 ∧ x ≠ 3", "((x) − (+3))·((x) − (−3)) = 0 ∧ x ≠ 3", "((x) − (+3))·((x) − (−3)) = 0 ∧ x ≠ 3"},
      {"x = 1,5 ∨ x = 2", "((x) − (1.5))·((x) − (2)) = 0", "((x) − (1,5))·((x) − (2)) = 0"},
      // Chained inequalities.
      {"1 < x <= 3", "1 < x ∧ x <= 3", "1 < x ∧ x <= 3"},
      {"-2 ≤ x < 5", "-2 ≤ x ∧ x < 5", "-2 ≤ x ∧ x < 5"},
      {"3 >= y >= 1", "3 >= y ∧ y >= 1", "3 >= y ∧ y >= 1"},
      {"1 < x < 2 < 3", "1 < x < 2 < 3", "1 < x < 2 < 3"},
      {"x < 2 = y", "x < 2 = y", "x < 2 = y"},
      {"< x < 3", "< x < 3", "< x < 3"},
      {"1 < x ≠ 3", "1 < x ≠ 3", "1 < x ≠ 3"},
      {"x < 3", "x < 3", "x < 3"},
  };
  // The two expected texts differ only in rows with a comma between digits; the other rewritings
  // must not depend on the notation.
  for (const auto& [text, portuguese, english] : cases) {
    EXPECT_EQ(reading_in(text, pt()), portuguese) << text;
    EXPECT_EQ(reading_in(text, en()), english) << text;
  }
}

// The first family has the same shape as "x = 30 ∨ x = 150", two equations for x, and would become
// a product if the k did not hold it back.
TEST(ReadingLine, KeepsAPeriodicFamilyThatNamesItsParameterWhole) {
  for (const char* family : {"x = 30 + 360k ∨ x = 150 + 360k", "x = π/2 + kπ, k ∈ ℤ"})
    EXPECT_EQ(reading_in(family, pt()), family) << family;
  // Without a family letter the alternatives become one equation.
  EXPECT_EQ(reading_in("x = 30 ∨ x = 150", pt()), "((x) − (30))·((x) − (150)) = 0");
}

// The result is UTF-32, one element for each code point, hence the U"" literals, while the input
// is UTF-8.
TEST(ReadingLine, MakesDecimalPointsAsCharacters) {
  EXPECT_EQ(decimal_points_in("2,5 + π", pt()), U"2.5 + π");
  EXPECT_EQ(decimal_points_in("1,234", en()), U"1234");
  // A thousands mark of more than one character (none in the table) changes nothing.
  notation::Notation wide = en();
  // This changes a copy, so the shared English notation stays as it was for the other tests.
  wide.thousands = ", ";
  EXPECT_EQ(decimal_points_in("1, 234", wide), U"1, 234");
  // Arabic-Indic digits are digits.
  EXPECT_EQ(decimal_points_in("٣,٥", pt()), U"٣.٥");
}

// "²", "½" and "Ⅳ" have numeric values in Unicode but are not decimal digits, and "Ⅳ" is not a
// letter either, so it must fail both checks.
TEST(ReadingLine, TellsDigitsAndLettersOfAnyScript) {
  for (const char32_t digit : {U'0', U'9', U'٣', U'९'}) EXPECT_TRUE(is_digit(digit));
  for (const char32_t other : {U'a', U'²', U'½', U'Ⅳ', U' '}) EXPECT_FALSE(is_digit(other));
  for (const char32_t letter : {U'a', U'Z', U'é', U'π', U'Δ', U'ж'}) EXPECT_TRUE(is_letter(letter));
  for (const char32_t other : {U'1', U'·', U'(', U'\\', U'Ⅳ', U'∨'}) EXPECT_FALSE(is_letter(other));
}

TEST(ReadingLine, SharedPatternsMatchRelationsInequalitiesAndMeasures) {
  for (const char* relation : {"x=2", "x<2", "x>2", "x≤2", "x≥2", "x≠2"}) EXPECT_TRUE(RELATION().found(relation));
  EXPECT_FALSE(RELATION().found("x+2"));
  // Narrower than RELATION: "=" and "≠" are relations but give no direction, so they must not
  // match here.
  for (const char* inequality : {"x<2", "x≥2"}) EXPECT_TRUE(INEQUALITY().found(inequality));
  for (const char* none : {"x=2", "x≠2"}) EXPECT_FALSE(INEQUALITY().found(none));
  // A number or a closing bracket has to stand before the unit, in upper or lower case, and more
  // text may follow. The misses below show that a longer word such as "cms" does not count through
  // its beginning.
  for (const char* measure : {"12 cm", "12cm.", "(3+4) KG", "5 ml de água", "2 Km", "7kz"})
    EXPECT_TRUE(UNITS().found(measure)) << measure;
  for (const char* none : {"12 cms", "x cm", "12 m", "3 mmc", "cm 12"}) EXPECT_FALSE(UNITS().found(none)) << none;
  for (const char* vertex : {"x_V", "x_{V}", "x_v", "xV", "y_V", "y _ { v }"}) EXPECT_TRUE(VERTEX().whole(vertex)) << vertex;
  // The misses are tested with found, which is stricter than whole: no part of the text may match.
  // A small v needs the underscore, so "xV" is a vertex and "xv" is not.
  for (const char* none : {"z_V", "x_W", "xv", "X_V"}) EXPECT_FALSE(VERTEX().found(none)) << none;
}

}  // namespace
}  // namespace lumaro::marking::reading
