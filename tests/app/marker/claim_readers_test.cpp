// The claim reader's pure readings: statement pieces, plain numbers, renamed
// and alike lines, the practised text, formula records, interval statements,
// systems of two lines, lines of the plane and slope formulas, the parabola
// above a line and its vertex formulas.
#include <gtest/gtest.h>

#include "app/marker/claims.hpp"
#include "app/marker/intervals.hpp"
#include "app/marker/parabolas.hpp"
#include "app/marker/pieces.hpp"
#include "app/marker/slopes.hpp"
#include "app/marker/systems.hpp"

namespace lumaro::service::marker {
namespace claim_readers_test {
namespace {

using Texts = std::vector<std::string>;
using Text = std::optional<std::string>;

const notation::Notation& pt() { return notation::Notation::portuguese(); }

// Builds an exact fraction from decimal strings; value() expects a valid one, so the denominator
// must not be zero.
Rational r(std::string numerator, std::string denominator = "1") {
  return Rational::make(numerator, denominator).value();
}

std::vector<LineIn> lines_of(Texts texts) {
  std::vector<LineIn> out;
  for (std::string& text : texts) out.push_back(LineIn{std::move(text)});
  return out;
}

// Every line starts a thread of its own, in order, each searchable.
Claims threads_of(const std::vector<LineIn>& lines) {
  Claims claims;
  for (std::size_t line = 0; line < lines.size(); ++line) {
    Thread thread;
    thread.premise = json::Value{{"itemId", "i" + std::to_string(line)}};
    // Id and line number are made equal, and the premise is "i" plus that number, so an expected
    // value such as thread 0 or "i0" shows directly which line a reader picked.
    thread.against = thread.alternative_line = thread.id = line;
    thread.searchable = true;
    claims.start(std::move(thread), line);
  }
  return claims;
}

// ---- statement pieces and formulas ----------------------------------------------

TEST(MarkerClaimReaders, AStatementIsCutAtItsOutermostSeparators) {
  // A semicolon cuts, and so does a comma followed by a space, unless a digit comes next: "x = 2,
  // 5" stays whole. A comma without a space is a decimal comma, as in "2,5". Separators inside
  // brackets don't cut, and empty pieces are dropped, so ", ;" gives none.
  const std::vector<std::pair<std::string, Texts>> table = {
      {"x = 1, y = 2; z = 3", {"x = 1", "y = 2", "z = 3"}},
      {"x = 2,5", {"x = 2,5"}},
      {"x = 2, 5", {"x = 2, 5"}},  // a digit after the space: one list of numbers
      {"A = (1, 2), B = (3; 4)", {"A = (1, 2)", "B = (3; 4)"}},
      {"S = {1; 2}; x > 0", {"S = {1; 2}", "x > 0"}},
      {", ;", {}},
      {"", {}},
      {"x = 1,", {"x = 1"}},
      {"a), b; c", {"a), b; c"}},  // a stray ")" leaves the rest unbalanced
      {"x = 1,\u00a0y = 2", {"x = 1", "y = 2"}},
      {"x = 1,\u00a0\u0663", {"x = 1", "\u0663"}},  // only an ASCII digit keeps the comma
  };
  for (const auto& [text, pieces] : table) EXPECT_EQ(statement_pieces(text), pieces) << text;
}

TEST(MarkerClaimReaders, PlainNumbersAndPractisedTexts) {
  // Values print in lowest terms with the sign on the numerator: 6/3 loses its denominator and
  // 3/-4 becomes -3/4.
  EXPECT_EQ(plain(r("6", "3")), "2");
  EXPECT_EQ(plain(r("-1", "2")), "-1/2");
  EXPECT_EQ(plain(r("3", "-4")), "-3/4");
  // A text that joins two conditions with the and sign gives nothing to practise; a single
  // condition comes back unchanged.
  EXPECT_EQ(practised_text(Text{"x > 0 \u2227 x < 3"}), std::nullopt);
  EXPECT_EQ(practised_text(Text{"x > 0"}), Text{"x > 0"});
  EXPECT_EQ(practised_text(std::nullopt), std::nullopt);
}

TEST(MarkerClaimReaders, ALineRenamedIntoTheLetterOfAnother) {
  // The one letter of A is replaced by the one letter of B, so "2t = t + 4" beside "y = 1" gives
  // "2y = y + 4". Both sides need exactly one letter, and the two must differ. The new letter may
  // not already occur in A, even inside a command: "s" is refused because of \sqrt.
  const std::vector<std::tuple<std::string, std::string, Text>> table = {
      {"t + 1 = 3", "x = 2", "x + 1 = 3"},
      {"2t = t + 4", "y = 1", "2y = y + 4"},
      {"t + 1 = 3", "t = 3", std::nullopt},    // the same letter
      {"t + 1 = 3", "x = y", std::nullopt},    // no one letter in B
      {"t + x = 3", "x = 2", std::nullopt},    // no one letter in A
      {"\\sqrt{t} = 2", "s = 1", std::nullopt},  // A already holds the character s
      // Commands and words of the notation keep their letters.
      {"t \\times 2 = 4", "x = 2", "x \\times 2 = 4"},
      {"\\sqrt{t} + 2t = 2", "x = 2", "\\sqrt{x} + 2x = 2"},
      {"tg(t) = 1", "x = 2", "tg(x) = 1"},
      {"2 + 2 = 4", "x = 2", std::nullopt},
      {"t + 1 = ", "x = 2", std::nullopt},     // A does not read
  };
  for (const auto& [a, b, result] : table) EXPECT_EQ(renamed(a, b), result) << a << " | " << b;
}

TEST(MarkerClaimReaders, LinesWrittenAlikeDifferOnlyInGrouping) {
  // Moving brackets in a sum keeps two lines alike, but swapping terms or working out a product
  // does not. A line that cannot be read is not alike to anything, not even to the same text, as
  // the last row shows.
  const std::vector<std::tuple<std::string, std::string, bool>> table = {
      {"x + (y + 1) = 2", "(x + y) + 1 = 2", true},
      {"2x = 4", "2x = 4", true},
      {"x + 1 = 2", "1 + x = 2", false},
      {"2 \\cdot 3", "6", false},
      {"x = 2", "x = ", false},
      {"x = ", "x = ", false},
  };
  for (const auto& [a, b, alike] : table) EXPECT_EQ(written_alike(a, b), alike) << a << " | " << b;
}

TEST(MarkerClaimReaders, AFormulaRecordNamesTheParabolaAndItsLine) {
  const drawing::Quadratic quadratic{r("1"), r("-2"), r("0")};
  EXPECT_EQ(formula_of("axis", std::nullopt, quadratic),
            (json::Value{{"function", "y=x^2-2x"}, {"kind", "axis"}, {"lines", json::Value::array()}}));
  EXPECT_EQ(formula_of("vertex", 3, quadratic),
            (json::Value{{"function", "y=x^2-2x"}, {"kind", "vertex"}, {"lines", {3}}}));
}

// ---- intervals --------------------------------------------------------------------

TEST(MarkerClaimReaders, AnIntervalIsSaidAtTheWholeOrAnEndOfALine) {
  // The interval may stand alone or be set off at the start or end by a comma, a semicolon or the
  // and sign. Its own inner comma must not cut it, and outer spaces are trimmed. Brackets turned
  // outwards, as in ]0, π[, are read as well.
  const std::vector<std::pair<std::string, Text>> table = {
      {"x \u2208 [0, 2\u03c0]", "x \u2208 [0, 2\u03c0]"},
      {"  x \u2208 [0, \u03c0]  ", "x \u2208 [0, \u03c0]"},
      {"x = \u03c0 + 2k\u03c0, x \u2208 [0, 2\u03c0]", "x \u2208 [0, 2\u03c0]"},
      {"x = \u03c0/2 + k\u03c0 \u2227 x \u2208 ]0, \u03c0[", "x \u2208 ]0, \u03c0["},
      {"x \u2208 [0, 2\u03c0]; x = \u03c0", "x \u2208 [0, 2\u03c0]"},
      {"x \u2208 [0, 2\u03c0], x = \u03c0", "x \u2208 [0, 2\u03c0]"},
      {"a, x \u2208 [0, \u03c0], b", std::nullopt},  // in the middle
      {"x = \u03c0", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, said] : table) EXPECT_EQ(interval_said(text), said) << text;
}

// ---- joined lines and systems ------------------------------------------------------

TEST(MarkerClaimReaders, TheSolutionOfAWrittenSystem) {
  using Kind = SystemSolution::Kind;
  const std::string joined = joined_system("x + y = 3", "x - y = 1", pt());
  EXPECT_EQ(joined, "x + y = 3 \u2227 x - y = 1");
  // Two linear equations give one of three kinds. For 2a + b = 1 and a - b = 1, adding gives 3a =
  // 2, so a = 2/3 and b = -1/3. Doubling an equation gives Infinite, and equal left sides with
  // different right sides give None. A single equation, a square or an unreadable side gives no
  // solution record at all. The typographic minus reads like the hyphen.
  const std::vector<std::pair<std::string, std::optional<SystemSolution>>> table = {
      {joined, SystemSolution{Kind::One, {{"x", r("2")}, {"y", r("1")}}}},
      {joined_system("x + y = 3", "x \u2212 y = 1", pt()), SystemSolution{Kind::One, {{"x", r("2")}, {"y", r("1")}}}},
      {"2a + b = 1 \u2227 a - b = 1", SystemSolution{Kind::One, {{"a", r("2", "3")}, {"b", r("-1", "3")}}}},
      {"x + y = 1 \u2227 2x + 2y = 2", SystemSolution{Kind::Infinite, {}}},
      {"x + y = 1 \u2227 x + y = 2", SystemSolution{Kind::None, {}}},
      {"x = 1", std::nullopt},
      {"x^2 + y = 1 \u2227 x - y = 0", std::nullopt},
      {"x + y = \u2227", std::nullopt},
  };
  for (const auto& [text, solution] : table) EXPECT_EQ(system_of(text), solution) << text;
}

TEST(MarkerClaimReaders, OneOfTwoLinesHoldsTheLettersOfBoth) {
  // Holds when the letters of one line include those of the other, in either order: {x, y}
  // includes {x}, but {x, y} and {x, z} each lack a letter. An unreadable line counts as having no
  // letters, and the empty set is included in any other.
  const std::vector<std::tuple<std::string, std::string, bool>> table = {
      {"x + y = 3", "x = 1", true},
      {"y = 2", "x - y = 1", true},
      {"x = 1", "y = 2", false},
      {"x + y = 3", "x + z = 1", false},
      {"x + = 3", "y = ", true},  // neither reads: two empty sets
      {"x + = 3", "y = 2", true},
  };
  for (const auto& [a, b, holds] : table) EXPECT_EQ(one_holds_both(a, b), holds) << a << " | " << b;
}

// ---- lines of the plane ------------------------------------------------------------

TEST(MarkerClaimReaders, VerticalLinesAndLinesOfThePlane) {
  // Accepts x equal to a whole number or a simple fraction, with one optional minus of either form
  // and free spacing. Decimals, sums and a second sign fall outside the pattern.
  for (const char* text : {"x = 3", " x=\u22121/2 ", "x = -4", "x=0"}) EXPECT_TRUE(VERTICAL().found(text)) << text;
  for (const char* text : {"x = 2.5", "x = 3y", "x = 1/2 + 1", "y = 3", "x = --1"})
    EXPECT_FALSE(VERTICAL().found(text)) << text;
  // A line of the plane here is one equation in x and y. Vertical lines are left out, since the
  // pattern above covers them; inequalities, joined statements, chained equalities, other letters
  // and bare expressions are refused too.
  const std::vector<std::pair<std::string, bool>> table = {
      {"y = 2x + 1", true}, {"2x + 3y = 6", true}, {"x = 3", false},  {"y \u2264 2x", false},
      {"y = 1 \u2227 x = 2", false}, {"y = x = 2", false}, {"y = 1 \u2228 2", false}, {"y = 2t", false},
      {"y + 1", false},
  };
  for (const auto& [text, line] : table) EXPECT_EQ(line_of_plane(text, pt()), line) << text;
}

TEST(MarkerClaimReaders, TheSlopeFormulaThroughTheLastTwoPoints) {
  const auto lines = lines_of({"(1; 2)", "(3; \u22124)", "(\u22121; 0)", "(2; 5)", "y = 2x"});
  // The numbers are indexes into lines, and the last two of them are used, later point minus
  // earlier. From (1; 2) to (3; -4) this is (-4-2)/(3-1) = -3. With {1, 2, 3} the first is ignored
  // and (5-0)/(2-(-1)) = 5/3. Negative coordinates are bracketed so the written difference still
  // reads correctly.
  const std::vector<std::tuple<std::string, std::vector<std::size_t>, std::optional<SlopePremise>>> table = {
      {"m = -3", {0, 1}, SlopePremise{"m=((-4)-2)/(3-1)", 0, 1}},
      {" m= 5/3", {1, 2, 3}, SlopePremise{"m=(5-0)/(2-(-1))", 2, 3}},
      {"m = 2", {0}, std::nullopt},         // one point
      {"slope = 2", {0, 1}, std::nullopt},  // no "m ="
      {"m = 2", {0, 4}, std::nullopt},      // no point on the second line
  };
  for (const auto& [reading, points, premise] : table)
    EXPECT_EQ(slope_premise(reading, lines, points, pt()), premise) << reading;
}

// ---- parabolas, vertices, functions above --------------------------------------------

TEST(MarkerClaimReaders, TheFunctionAboveSkipsPointsAndExpressions) {
  // Only the first line is a function of x. Finding it means the expression, the point and the
  // equation in t below were all passed over.
  const auto lines = lines_of({"y = x^2 - 4x + 3", "x^2 + y", "(1; 3)", "t = 2"});
  const std::optional<Above> above = function_above(lines, threads_of(lines), pt());
  // Must be an ASSERT, because the lines after it dereference the optional.
  ASSERT_TRUE(above.has_value());
  EXPECT_EQ(above->line, 0U);
  EXPECT_EQ(above->thread, 0U);
  EXPECT_EQ(above->premise, (json::Value{{"itemId", "i0"}}));
}

TEST(MarkerClaimReaders, TheParabolaAboveALine) {
  const drawing::Quadratic worked{r("1"), r("-4"), r("3")};
  const auto parabola = [](Texts texts, Text fallback) {
    const auto lines = lines_of(std::move(texts));
    return parabola_above(lines, threads_of(lines), pt(), std::move(fallback));
  };
  // A parabola among the lines wins over the fallback text, and the point written after it does
  // not hide it.
  EXPECT_EQ(parabola({"x = 1", "y = x\u00b2 \u2212 4x + 3", "(2; \u22121)"}, "y = x^2"),
            (ParabolaAbove{1, 1, worked}));
  // With no function among the lines the fallback is read instead; the result then has no line
  // number and thread 0.
  EXPECT_EQ(parabola({"t = 2"}, "y = x^2 - 4x + 3"), (ParabolaAbove{std::nullopt, 0, worked}));
  // A straight line above settles the matter: the fallback is not tried, although it is a
  // parabola.
  EXPECT_EQ(parabola({"y = 2x + 1"}, "y = x^2"), std::nullopt);  // a straight line above
  EXPECT_EQ(parabola({"t = 2"}, std::nullopt), std::nullopt);
  // The fallback must itself be quadratic, so "y = 3x" gives nothing.
  EXPECT_EQ(parabola({}, "y = 3x"), std::nullopt);
}

TEST(MarkerClaimReaders, TheVertexFormulaALineClaims) {
  // The vertex of x^2 - 4x + 3 is at x = 4/2 = 2, with the value 4 - 8 + 3 = -1. For x^2/2 + x it
  // is at x = -1, with the value 1/2 - 1 = -1/2.
  const drawing::Quadratic worked{r("1"), r("-4"), r("3")};
  const drawing::Quadratic half{r("1", "2"), r("1"), r("0")};
  // A reading of U yields the formula -b/(2a), and one of W the function with the vertex's x put
  // in. Coefficients are bracketed so signs and fractions survive substitution. The letter's case
  // matters, a whole point is not taken, and a zero leading coefficient leaves no vertex to claim.
  const std::vector<std::tuple<std::string, drawing::Quadratic, std::optional<VertexPremise>>> table = {
      {"U = 2", worked, VertexPremise{"U=-(-4)/(2\u00b7(1))", "vertex-x"}},
      {"W = -1", worked, VertexPremise{"W=(1)\u00b7(2)^2+(-4)\u00b7(2)+(3)", "vertex-y"}},
      {"U = -1", half, VertexPremise{"U=-(1)/(2\u00b7(1/2))", "vertex-x"}},
      {"W = -1/2", half, VertexPremise{"W=(1/2)\u00b7(-1)^2+(1)\u00b7(-1)+(0)", "vertex-y"}},
      {"V = (2; -1)", worked, std::nullopt},
      {"u = 2", worked, std::nullopt},
      {"x = 2", worked, std::nullopt},
      {"W = 3", drawing::Quadratic{r("0"), r("1"), r("3")}, std::nullopt},  // no vertex
  };
  for (const auto& [reading, quadratic, premise] : table)
    EXPECT_EQ(vertex_premise(reading, quadratic), premise) << reading;
}

}  // namespace
}  // namespace claim_readers_test
}  // namespace lumaro::service::marker
