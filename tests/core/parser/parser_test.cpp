/*
 * Checks parse from text to expanded polynomial, mostly by turning the result into a short string
 * and comparing it with a table. Refusals are compared by their full message, since the tables
 * also fix which of several failures is reported. The later tests cover the bounds on syntax
 * nodes, characters, work, terms, powers and number size. Work is a counter owned by the caller
 * and passed by reference, so a test that checks its value sets it first.
 */
#include "core/parser/parser.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace lumaro::parser {
namespace {

// "(x,c)=coefficient" per term in key order, "0" for the zero polynomial.
std::string show(const Polynomial& p) {
  // The zero polynomial would otherwise print as an empty string.
  if (p.is_zero()) return "0";
  std::string out;
  for (const auto& [key, coefficient] : p.terms) {
    if (!out.empty()) out += ' ';
    // The cast gives std::to_string a type it accepts, but keeps just the low 64 bits of a power.
    // The powers printed in these tests are small enough for that.
    out += "(" + std::to_string(static_cast<std::uint64_t>(key.x)) + "," +
           std::to_string(static_cast<std::uint64_t>(key.c)) + ")=" + coefficient.display();
  }
  return out;
}

// Starts each call with an unspent counter, so no table row depends on the work of the rows before
// it. The "error: " prefix keeps a refusal from matching a polynomial.
std::string parsed(std::string_view text) {
  std::uint64_t work = 0;
  const auto got = parse(text, work);
  return got ? show(*got) : "error: " + got.error().message;
}

// The second field holds the string that show returns in the first table and the error message in
// the second.
struct Case {
  std::string_view text;
  std::string_view polynomial;
};

TEST(Parse, ReadsTheNotation) {
  constexpr std::string_view kQuadratic = "(0,1)=1 (1,0)=-3 (2,0)=1";
  // The rows also fix precedence. A power binds tighter than a sign, so -x^2 is -1 times x^2,
  // while (-x)^2 is x^2. Written-out and implied products share one level with division and run
  // from the left: 6/2x is (6/2)x = 3x, and x/2x is (x/2)x with coefficient 1/2. Degree counts
  // after like terms cancel, which is why x*x*x - x*x*x + x is accepted.
  const Case cases[] = {
      {"x^2 - 3x + c", kQuadratic},
      {"p(x) = x^2 - 3x + c", kQuadratic},
      {"p[x]=x^2-3x+c", kQuadratic},
      {"p{x}=x^2-3x+c", kQuadratic},
      {"x² − 3x + c", kQuadratic},
      {"x² – 3·x + c", kQuadratic},
      {"\\frac{1}{2}x^{2}-3\\cdot x+c", "(0,1)=1 (1,0)=-3 (2,0)=1/2"},
      {"(x+1)(x-1)", "(0,0)=-1 (2,0)=1"},
      {"x - x", "0"},
      {"0", "0"},
      {"0x", "0"},
      {"2x^2", "(2,0)=2"},
      {"-x^2", "(2,0)=-1"},
      {"(-x)^2", "(2,0)=1"},
      {"x^0", "(0,0)=1"},
      {"0^0", "(0,0)=1"},
      {"x/2", "(1,0)=1/2"},
      {"x/(-3)", "(1,0)=-1/3"},
      {"x/-3", "(1,0)=-1/3"},
      {"x/(1/2)", "(1,0)=2"},
      {"6/2x", "(1,0)=3"},
      {"x/2x", "(2,0)=1/2"},
      {"x÷4", "(1,0)=1/4"},
      {"3×x", "(1,0)=3"},
      {"1.", "(0,0)=1"},
      {".5x", "(1,0)=1/2"},
      {"0.50", "(0,0)=1/2"},
      {"007", "(0,0)=7"},
      {"x²", "(2,0)=1"},
      {"(x+1)²", "(0,0)=1 (1,0)=2 (2,0)=1"},
      {"x¹", "(1,0)=1"},
      {"x⁰", "(0,0)=1"},
      {"x^(2)", "(2,0)=1"},
      {"x^{2}", "(2,0)=1"},
      {"x^[2]", "(2,0)=1"},
      {"x^ 2", "(2,0)=1"},
      {"x c", "(1,1)=1"},
      {"x^2 c + x c + c", "(0,1)=1 (1,1)=1 (2,1)=1"},
      {"x*x*x - x*x*x + x", "(1,0)=1"},
      {"x + c - c", "(1,0)=1"},
      {"3(x+1)", "(0,0)=3 (1,0)=3"},
      {"+x", "(1,0)=1"},
      {"--x", "(1,0)=1"},
      {"\\left(x+1\\right)^{2}", "(0,0)=1 (1,0)=2 (2,0)=1"},
  };
  for (const auto& [text, polynomial] : cases) EXPECT_EQ(parsed(text), polynomial) << text;
}

TEST(Parse, RefusesWithItsMessages) {
  constexpr std::string_view kOperand = "Expected a number, x, c or a parenthesised expression.";
  constexpr std::string_view kPowers = "Powers must be the integer 0, 1 or 2.";
  // A divisor may carry a sign, parentheses or a fraction, as x/(-3) and x/(1/2) show above, but a
  // product, sum or power of numbers counts as computed.
  constexpr std::string_view kDivisor =
      "Divide only by a nonzero rational literal; variable or computed denominators are outside polynomial-v1.";
  constexpr std::string_view kZero = "Division by zero is undefined.";
  constexpr std::string_view kNumber = "Use a valid integer or terminating decimal.";
  constexpr std::string_view kSuperscript = "A superscript exponent must follow an expression.";
  constexpr std::string_view kDefinition = "A definition must begin with p(x) =.";
  constexpr std::string_view kLeftOver =
      "Unexpected notation after the expression. Use x, c and the polynomial operations.";
  constexpr std::string_view kDegreeX = "The expanded expression has degree greater than 2 in x.";
  constexpr std::string_view kDegreeC = "The expanded expression has degree greater than 1 in c.";
  // Token numbers in the messages start at 1, and the end of the text counts as a token: in (x the
  // missing bracket is reported at token 3. In x^(1+1) the tokens x, ^, ( and 1 come first, so the
  // plus is token 5. The exponent is judged as written, so 2.0 and 02 are refused although they
  // equal 2.
  const Case cases[] = {
      {"x/c", kDivisor},
      {"x/(2*3)", kDivisor},
      {"x/(2+3)", kDivisor},
      {"x/2^1", kDivisor},
      {"\\frac{2}{x}", kDivisor},
      {"x/0", kZero},
      {"x/(0)", kZero},
      {"0/0", kZero},
      {"1.2.3", kNumber},
      {".", kNumber},
      {"2,5", "Unsupported symbol ‘,’. Polynomial-v1 uses x, c, rational numbers and polynomial operations."},
      {"X+1", "Unsupported symbol ‘X’. Polynomial-v1 uses x, c, rational numbers and polynomial operations."},
      {"2⋅x", "Unsupported symbol ‘⋅’. Polynomial-v1 uses x, c, rational numbers and polynomial operations."},
      {"p(y)=x", "Unsupported symbol ‘y’. Polynomial-v1 uses x, c, rational numbers and polynomial operations."},
      // A bad character anywhere comes before any grammar failure.
      {"x^9 + y", "Unsupported symbol ‘y’. Polynomial-v1 uses x, c, rational numbers and polynomial operations."},
      {"x²³", kPowers},
      {"x⁴", kPowers},
      {"²x", kSuperscript},
      {"x+²", kSuperscript},
      {"x^2.0", kPowers},
      {"x^02", kPowers},
      {"x^-1", kPowers},
      {"x^c", kPowers},
      {"2^x", kPowers},
      {"x^(2]", "Expected matching ‘)’ at token 5."},
      {"x^(1+1)", "Expected matching ‘)’ at token 5."},
      {"(x", "Expected matching ‘)’ at token 3."},
      {"[x)", "Expected matching ‘]’ at token 3."},
      {"p(x]=x", "Expected matching ‘)’ at token 4."},
      {"p(x) x^2", kDefinition},
      {"p(c)=x", kDefinition},
      {"p", kDefinition},
      {"x + p", kOperand},
      {"", kOperand},
      {" \t ", kOperand},
      {"p(x)=", kOperand},
      {"x+", kOperand},
      {"x*", kOperand},
      {"=x", kOperand},
      {"2 3", kLeftOver},
      {"x 2", kLeftOver},
      {"(x+1)2", kLeftOver},
      {"x = 1", kLeftOver},
      {"x)", kLeftOver},
      {"x^2^2", kLeftOver},
      {"c^2", kDegreeC},
      {"x*x*x*c", kDegreeX},
      {"x*x*x + c*c", kDegreeC},
      {"\\sqrt{x}", "Unsupported LaTeX command \\sqrt. Use polynomial-v1 notation."},
  };
  for (const auto& [text, message] : cases) {
    std::uint64_t work = 0;
    const auto got = parse(text, work);
    // show(*got) runs only if parse unexpectedly succeeded, which is the case in which got has a
    // value to print.
    ASSERT_FALSE(got.has_value()) << text << " read as " << show(*got);
    EXPECT_EQ(got.error().code, "invalid_expression") << text;
    EXPECT_EQ(got.error().message, message) << text;
  }
}

// Writes the first piece before the loop, so a count below 1 still gives one piece. For example,
// x, + and 3 give x+x+x.
std::string repeated(std::string_view piece, std::string_view joiner, int count) {
  std::string out(piece);
  for (int i = 1; i < count; ++i) out.append(joiner).append(piece);
  return out;
}

TEST(Parse, CountsSyntaxNodesUpTo128) {
  // 64 x's and 63 pluses are 127 nodes.
  EXPECT_EQ(parsed(repeated("x", "+", 64)), "(1,0)=64");
  // 65 x's and 64 pluses are 129 nodes, one too many.
  EXPECT_EQ(parsed(repeated("x", "+", 65)), "error: This expression exceeds the 128 syntax-node limit.");
  // Signs count too: 127 minus signs and x are 128 nodes.
  EXPECT_EQ(parsed(std::string(127, '-') + "x"), "(1,0)=-1");
  // 128 signs and the x make 129 nodes. In the accepted case above, the odd number of signs is
  // what leaves the coefficient -1.
  EXPECT_EQ(parsed(std::string(128, '-') + "x"), "error: This expression exceeds the 128 syntax-node limit.");
}

TEST(Parse, LimitsTheTextTo1024Characters) {
  std::string text(1023, ' ');
  // One x and 1023 spaces are exactly 1024 characters, so trailing blanks count towards the limit
  // even though they add nothing to the polynomial.
  text = "x" + text;
  EXPECT_EQ(parsed(text), "(1,0)=1");
  EXPECT_EQ(parsed(text + " "), "error: Use an expression of at most 1024 characters.");
  // Characters, not bytes: no-break spaces take two bytes each.
  std::string wide;
  for (int i = 0; i < 1024; ++i) wide += "\u00a0";
  // Replaces the two bytes of the first no-break space with one x, which leaves 1024 characters in
  // 2047 bytes.
  wide.replace(0, 2, "x");
  EXPECT_EQ(parsed(wide), "(1,0)=1");
  // The added backslash would be refused as a LaTeX command on its own. Getting the length message
  // instead shows that length is checked before the LaTeX is read.
  EXPECT_EQ(parsed(wide + "\\"), "error: Use an expression of at most 1024 characters.");
}

TEST(Parse, ChargesExpansionToTheWorkCounter) {
  std::uint64_t work = 0;
  const auto seven = parse("(((((((x+1)^2)^2)^2)^2)^2)^2)^2", work);
  ASSERT_FALSE(seven.has_value());
  EXPECT_EQ(seven.error().message, "The expanded expression has degree greater than 2 in x.");
  // Shows that the expansion was carried out before the degree was refused. The sum equals 1 for
  // x+1 plus 2·n·n for squaring n terms, with n = 2, 3, 5, 9, 17, 33 and 65: 1 + 2·5722 = 11445.
  EXPECT_EQ(work, 11'445u);

  // Seven squarings give powers 0 to 128, which is 129 terms. An eighth would reach 257 terms, one
  // more than the 256 a product may hold.
  work = 0;
  const auto eight = parse("((((((((x+1)^2)^2)^2)^2)^2)^2)^2)^2", work);
  ASSERT_FALSE(eight.has_value());
  EXPECT_EQ(eight.error(), MathError::computation_limit());
  EXPECT_EQ(work, 11'445u);  // the eighth squaring is refused without charging

  // A counter that is nearly spent refuses the next charge and keeps its value.
  work = kWorkLimit - 1;
  EXPECT_TRUE(parse("x+1", work).has_value());  // one term added: one unit
  EXPECT_EQ(work, kWorkLimit);
  const auto over = parse("x+1", work);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().code, "computation_limit");
  EXPECT_EQ(work, kWorkLimit);
}

TEST(Charge, FailsBeyondTheLimitAndOnOverflow) {
  std::uint64_t work = 0;
  EXPECT_TRUE(charge(work, kWorkLimit).has_value());
  EXPECT_FALSE(charge(work, 1).has_value());
  EXPECT_EQ(work, kWorkLimit);
  // A charge of zero succeeds even when the counter already stands at the limit.
  EXPECT_TRUE(charge(work, 0).has_value());
  work = 5;
  // In 64 bits, 5 + UINT64_MAX wraps round to 4, which would look like a small total. The charge
  // must be refused with the counter unchanged.
  EXPECT_FALSE(charge(work, UINT64_MAX).has_value());
  EXPECT_EQ(work, 5u);
}

TEST(Polynomial, CoefficientsAtAValueOfC) {
  std::uint64_t work = 0;
  const auto p = parse("x^2 c + 2x - c", work).value();
  // Drops the work that parsing charged, so the 6 checked below belongs to coefficients alone.
  work = 0;
  const auto got = Polynomial::coefficients(p, Rational::make("3", "1").value(), work).value();
  // The index is the power of x. With c = 3 the polynomial is 3x^2 + 2x - 3, so the entries from
  // index 0 are -3, 2 and 3.
  EXPECT_EQ(got[0].display(), "-3");
  EXPECT_EQ(got[1].display(), "2");
  EXPECT_EQ(got[2].display(), "3");
  EXPECT_EQ(work, 6u);
}

TEST(Polynomial, ProductsCancelAndStayWithin256Terms) {
  std::uint64_t work = 0;
  // (1 + x)(1 - x) cancels its middle terms.
  const auto a = Polynomial::mul(parse("1+x", work).value(), parse("1-x", work).value(), work).value();
  EXPECT_EQ(show(a), "(0,0)=1 (2,0)=-1");
  // 17 × 16 distinct powers make 272 terms: the 257th is refused.
  Polynomial left, right;
  // One factor varies the power of x and the other the power of c, so no two products share a key
  // and none can merge or cancel to bring the count down.
  for (Power i = 0; i < 17; ++i) left.terms.emplace(Key{i, 0}, Rational::one());
  for (Power i = 0; i < 16; ++i) right.terms.emplace(Key{0, i}, Rational::one());
  work = 0;
  EXPECT_EQ(Polynomial::mul(left, right, work).error(), MathError::computation_limit());
  // Powers beyond 128 bits are refused.
  const Polynomial huge = Polynomial::monomial(~Power{0}, 0);
  work = 0;
  const auto overflow = Polynomial::mul(huge, Polynomial::monomial(1, 0), work);
  ASSERT_FALSE(overflow.has_value());
  EXPECT_EQ(overflow.error().message, "Symbolic degree exceeds the syntax-node bound.");
}

TEST(Parse, RefusesNumbersBeyond256Bits) {
  // 2^256 has 78 decimal digits, so a number of 81 nines is beyond it whatever its exact value.
  const std::string big(81, '9');
  EXPECT_EQ(parsed(big + "x"), "error: The integer exceeds the 256-bit input limit.");
}

}  // namespace
}  // namespace lumaro::parser
