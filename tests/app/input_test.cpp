// Typed polynomial blocks: the shapes a block may take, the statements it is
// cut into, every refusal with its exact message and statement index, and the
// review built from a block.
#include <gtest/gtest.h>

#include "app/input/input.hpp"

namespace lumaro::input {
namespace {

// The result of make is dereferenced unchecked, so pass it valid literals with a nonzero
// denominator.
Rational q(std::string_view n, std::string_view d = "1") { return *Rational::make(n, d); }

constexpr std::string_view kSetC = "Set c to an integer, a terminating decimal or a fraction of integers.";
constexpr std::string_view kSetX = "Set x to an integer, a terminating decimal or a fraction of integers.";

// One refused block and what its error must carry. Index and text belong together: both are set
// when a single statement is to blame, and both are empty when the block is.
struct Refusal {
  std::string text;
  std::string message;
  std::optional<std::uint64_t> index;  // none: the refusal belongs to the whole block
  std::optional<std::string> statement_text;
};

TEST(ParseInput, RefusalsCarryTheirMessageAndStatement) {
  // Statement indexes start at 0, and the text is the uncut slice with its spaces, as in " c = 1
  // \\& 2 ". Empty input counts as one empty statement at index 0. A repeated assignment is blamed
  // on the later one, so in "x^2\\\\c = 1\\\\c=2" the index is 2. A zero denominator has its own
  // message, while other unreadable values share the one that names the variable.
  const std::vector<Refusal> table = {
      {std::string(1025, 'x'), "Use an input of at most 1024 characters.", {}, {}},
      {"x^2 \\end{aligned}", "Use one balanced outer aligned environment.", {}, {}},
      {"x^2 + \\begin{aligned}", "Use one balanced outer aligned environment.", {}, {}},
      {"\\begin aligned x \\end{aligned}", "Use a balanced outer aligned environment.", {}, {}},
      {"\\begin{aligned x^2", "Close the mathematical environment name.", {}, {}},
      {"\\begin{array} x \\end{array}", "Unsupported mathematical environment \u2018array\u2019. Use an outer aligned block.", {}, {}},
      {"\\begin{aligned} \\begin{aligned} x \\end{aligned}", "Nested mathematical environments require correction.", {}, {}},
      {"\\begin{aligned} x^2", "Close the outer aligned environment.", {}, {}},
      {"\\begin{aligned} x \\end{array}", "Unsupported mathematical environment \u2018array\u2019. Use an outer aligned block.", {}, {}},
      {"\\begin{aligned} x \\end{aligned} c=1", "Keep all statements inside one outer aligned block.", {}, {}},
      {"x^2 + 1}", "Balance the braced groups in this block.", {}, {}},
      {"x^2 + \\{1", "Close the braced groups in this block.", {}, {}},
      {"\\begin{aligned} \\frac{x & 1}{2} \\end{aligned}", "Keep alignment markers outside grouped mathematics.", 0,
       " \\frac{x & 1}{2} "},
      {"\\begin{aligned} x^2 \\\\ c = 1 \\& 2 \\end{aligned}", "A literal ampersand is outside polynomial-v1 notation.", 1,
       " c = 1 \\& 2 "},
      {"\\begin{aligned} x^2 \\\\ \\end{aligned}", "Remove the empty statement from this block.", 1, " "},
      {"", "Remove the empty statement from this block.", 0, ""},
      {"  \n \n ", "Remove the empty statement from this block.", 0, ""},
      {"x^2\nc = 2,5", std::string(kSetC), 1, "c = 2,5"},
      {"x^2\nc = \\frac{1.5}{2}", std::string(kSetC), 1, "c = \\frac{1.5}{2}"},
      {"x^2\nc = \\frac{1}{2}x", std::string(kSetC), 1, "c = \\frac{1}{2}x"},
      {"x^2\nc = .", std::string(kSetC), 1, "c = ."},
      {"x^2\nc =", std::string(kSetC), 1, "c ="},
      {"x^2\nc = \\sqrt{2}", std::string(kSetC), 1, "c = \\sqrt{2}"},
      {"x^2\nc = 1/0", "A rational denominator must be nonzero.", 1, "c = 1/0"},
      {"x^2\nx = 2,5", std::string(kSetX), 1, "x = 2,5"},
      {"x^2\\\\c = 1\\\\c=2", "Use one c assignment in this block.", 2, "c=2"},
      {"x^2\nx = 1\nx = 2", "Use one x evaluation argument in this block.", 2, "x = 2"},
      {"x^2\\\\x+1", "Use one polynomial in this block.", 1, "x+1"},
      {"c = 1", "Write a polynomial alongside the assignments before using this block.", {}, {}},
  };
  for (const Refusal& row : table) {
    // The trace adds the block's text to a failure, which otherwise would not tell which row of
    // the table it came from.
    SCOPED_TRACE(row.text);
    auto parsed = parse_input(row.text);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().code, "invalid_expression");
    EXPECT_EQ(parsed.error().message, row.message);
    EXPECT_EQ(parsed.error().statement_index, row.index);
    EXPECT_EQ(parsed.error().statement_text, row.statement_text);
  }
}

TEST(ParseInput, TheLengthLimitCountsCharactersNotBytes) {
  // One letter and 1023 spaces make exactly 1024 characters, the longest input accepted; padding
  // counts like any other character.
  std::string at_limit = "x";
  for (int i = 0; i < 1023; ++i) at_limit += " ";
  EXPECT_TRUE(parse_input(at_limit).has_value());
  // 512 two-byte characters (1,024 characters in all with the polynomial's) pass.
  std::string wide = "x^2";
  // The no-break space takes two bytes in UTF-8. With "x^2" this makes 3 + 1021 = 1024 characters
  // but 3 + 2042 = 2045 bytes, so a limit on bytes would refuse it.
  for (int i = 0; i < 1021; ++i) wide += "\u00a0";
  EXPECT_TRUE(parse_input(wide).has_value()) << parse_input(wide).error().message;
  // One more character makes 1025 and crosses the limit.
  EXPECT_EQ(parse_input(wide + "\u00a0").error().message, "Use an input of at most 1024 characters.");
}

TEST(ParseInput, APolynomialTheCompilerRefusesKeepsTheEngineMessageAtItsStatement) {
  // The assignment comes first, so the cubic is statement 1. An index of 0 would mean that the
  // position had been lost on the way from the compiler.
  auto parsed = parse_input("c = 2\nx^3 + 1");
  ASSERT_FALSE(parsed.has_value());
  // The expected code and message are taken from the compiler itself, so this test survives a
  // rewording there and fails if the parser replaces them.
  auto compiled = compile_expression("x^3 + 1");
  ASSERT_FALSE(compiled.has_value());
  EXPECT_EQ(parsed.error().code, compiled.error().code);
  EXPECT_EQ(parsed.error().message, compiled.error().message);
  EXPECT_EQ(parsed.error().statement_index, 1U);
  EXPECT_EQ(parsed.error().statement_text, "x^3 + 1");
}

TEST(ParseInput, LinesAndBreaksCutTheStatements) {
  // Both kinds of line ending cut, and the carriage return must not stay behind in the statement
  // text.
  auto lines = parse_input("x^2 - 3x + c\r\nc = 2\nx = -1/2");
  ASSERT_TRUE(lines.has_value()) << lines.error().message;
  EXPECT_EQ(lines->expression, "x^2 - 3x + c");
  ASSERT_EQ(lines->statements.size(), 3U);
  EXPECT_EQ(std::get<model::reviewed::Polynomial>(lines->statements[0]).text, "x^2 - 3x + c");
  // The value of c goes to the parameter and that of x to the evaluation argument; both are read
  // as exact rationals.
  EXPECT_EQ(lines->parameter, q("2"));
  EXPECT_EQ(lines->evaluation_argument, q("-1", "2"));

  // Lines after the polynomial's first join it, blank ones included; an
  // assignment in between stays a statement of its own.
  auto joined = parse_input("\n\nx^2 +\n\nc = 1\n3x");
  ASSERT_TRUE(joined.has_value()) << joined.error().message;
  // The leading blank lines are dropped. "x^2 +", the blank line and "3x" are then joined with
  // line breaks, which leaves "x^2 +\n\n3x" once the assignment is taken out.
  EXPECT_EQ(joined->expression, "x^2 +\n\n3x");
  ASSERT_EQ(joined->statements.size(), 2U);
  EXPECT_TRUE(std::holds_alternative<model::reviewed::Parameter>(joined->statements[1]));

  auto aligned = parse_input("\\begin {aligned} x^2 & + 1 \\\\ c = 3 \\end{aligned}");
  ASSERT_TRUE(aligned.has_value()) << aligned.error().message;
  // The alignment marker becomes a space, so with the spaces on either side three remain between
  // "x^2" and "+ 1", and the outer ones are trimmed. The statement keeps its source text instead,
  // marker and outer spaces included.
  EXPECT_EQ(aligned->expression, "x^2   + 1");
  ASSERT_EQ(aligned->statements.size(), 2U);
  EXPECT_EQ(std::get<model::reviewed::Polynomial>(aligned->statements[0]).text, " x^2 & + 1 ");
  EXPECT_EQ(std::get<model::reviewed::Parameter>(aligned->statements[1]).text, " c = 3 ");

  // A double backslash cuts statements outside an aligned environment as well.
  auto broken = parse_input("x^2\\\\c=1");
  ASSERT_TRUE(broken.has_value());
  EXPECT_EQ(broken->parameter, q("1"));
  // A "\\" inside braces does not cut: the block stays one statement.
  auto grouped = parse_input("x^{2 \\\\ 1}");
  // The refusal itself is expected. What matters is that it names statement 0 with the whole text,
  // which a cut inside the braces would have split.
  ASSERT_FALSE(grouped.has_value());
  EXPECT_EQ(grouped.error().statement_index, 0U);
  EXPECT_EQ(grouped.error().statement_text, "x^{2 \\\\ 1}");
  // "cx = 2" is not an assignment but a (refused) polynomial statement.
  auto cx = parse_input("cx = 2");
  ASSERT_FALSE(cx.has_value());
  EXPECT_EQ(cx.error().statement_index, 0U);
  // That message would mean the line had been taken for an assignment with no polynomial beside
  // it.
  EXPECT_NE(cx.error().message, "Write a polynomial alongside the assignments before using this block.");
}

TEST(ParseLiteral, ReadsIntegersDecimalsAndFractions) {
  // Signs multiply: "- -3" is 3 and "-\\frac{-3}{4}" is 3/4. The minus sign U+2212 and the en dash
  // U+2013 both count as a minus, a sign may stand in the denominator, and 6/4 equals 3/2.
  const std::vector<std::pair<std::string, Rational>> table = {
      {"2.5", q("5", "2")},   {".5", q("1", "2")},         {"3.", q("3")},
      {"-\\frac{3}{4}", q("-3", "4")}, {"-\\frac{-3}{4}", q("3", "4")}, {"\u2212 1/2", q("-1", "2")},
      {"\u2013\\dfrac { 1 }{ 3 }", q("-1", "3")}, {"+7", q("7")}, {"- -3", q("3")},
      {"1/-2", q("-1", "2")}, {"-0.25", q("-1", "4")}, {"\\tfrac{6}{4}", q("3", "2")},
  };
  for (const auto& [text, value] : table) {
    SCOPED_TRACE(text);
    auto read = parse_literal(text, "c");
    ASSERT_TRUE(read.has_value()) << read.error().message;
    EXPECT_EQ(*read, value);
  }
  // The second argument names the variable in the message: the same kind of refusal reads "Set x"
  // or "Set c" according to it.
  EXPECT_EQ(parse_literal("2,5", "x").error().message, kSetX);
  EXPECT_EQ(parse_literal("\\over{1}{2}", "c").error().message, kSetC);
}

// Under a decimal comma, a block reads as the learner's notation writes it:
// the commas between digits are decimal marks, every other comma stays.
TEST(DecimalPoints, TheCommasBetweenDigitsBecomePoints) {
  // A comma needs a digit on both sides, so ",5 + 5," keeps both of its commas. In "1,2,3" the
  // middle digit serves both neighbours, so both commas change.
  const std::vector<std::pair<std::string, std::string>> table = {
      {"x^2 - 2,5x + 1", "x^2 - 2.5x + 1"},
      {"c = 0,5\nx = -1,25", "c = 0.5\nx = -1.25"},
      {"f(x, y) = x,y", "f(x, y) = x,y"},
      {",5 + 5,", ",5 + 5,"},
      {"1,2,3", "1.2.3"},
  };
  for (const auto& [typed, read] : table) EXPECT_EQ(decimal_points(typed), read) << typed;
  // The block that the decimal comma refused now reads.
  auto parsed = parse_input(decimal_points("x^2 - 2,5x + 1\nx = 0,5"));
  ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
  // The text "0,5" becomes "0.5" and is then read as the exact fraction 1/2.
  EXPECT_EQ(parsed->evaluation_argument, q("1", "2"));
}

TEST(ReviewInput, ReviewsTheBlockUnderItsOwnOrTheDefaultParameter) {
  // Without a c assignment the default 5 is used for the result, but it is not reported as
  // proposed: the proposed fields hold what the block itself says.
  auto plain = review_input("x^2 - 2x", q("5"), Domain::Real);
  ASSERT_TRUE(plain.has_value()) << plain.error().message;
  EXPECT_EQ(plain->input_profile, "polynomial-notebook-v2");
  EXPECT_FALSE(plain->proposed_parameter.has_value());
  EXPECT_FALSE(plain->proposed_evaluation_argument.has_value());
  EXPECT_FALSE(plain->evaluation.has_value());
  EXPECT_EQ(plain->result.parameter, q("5"));

  // The block's c = 3 wins over the default 1. At x = 2 the value is 4 + 3 = 7, where the default
  // would have given 5.
  auto full = review_input("x^2 + c\nc = 3\nx = 2", q("1"), Domain::Complex);
  ASSERT_TRUE(full.has_value()) << full.error().message;
  EXPECT_EQ(full->proposed_parameter, q("3"));
  EXPECT_EQ(full->proposed_evaluation_argument, q("2"));
  ASSERT_TRUE(full->evaluation.has_value());
  EXPECT_EQ(full->evaluation->argument, q("2"));
  EXPECT_EQ(full->evaluation->value, q("7"));
  EXPECT_EQ(full->result.domain, Domain::Complex);

  // A refusal from parsing reaches the caller with its statement index, so the review can point at
  // the same line.
  auto bad_x = review_input("x^2\nx = 2,5", q("1"), Domain::Real);
  ASSERT_FALSE(bad_x.has_value());
  EXPECT_EQ(bad_x.error().message, kSetX);
  EXPECT_EQ(bad_x.error().statement_index, 1U);
}

TEST(ReviewInput, AValueBeyondTheExactBoundFailsAtTheEvaluationStatement) {
  // x = 2^200 squared passes 256 bits.
  std::string big = "1";
  // A one and 61 zeros is 10^61, about 2^203, which still fits the bound. Its square, 10^122,
  // needs about 406 bits, so the value of x is readable and the evaluation is what fails.
  for (int i = 0; i < 61; ++i) big += "0";
  auto at_x = review_input("x^2\nx = " + big, q("1"), Domain::Real);
  ASSERT_FALSE(at_x.has_value());
  EXPECT_EQ(at_x.error().code, "invalid_expression");
  // The error points at the x statement, not at the polynomial in statement 0, which is valid by
  // itself.
  EXPECT_EQ(at_x.error().statement_index, 1U);
  EXPECT_EQ(at_x.error().statement_text, "x = " + big);
}

TEST(DeriveEvaluation, NoArgumentNoEvaluation) {
  auto result = lumaro::evaluate("x^2 + 1", q("1"), Domain::Real);
  ASSERT_TRUE(result.has_value());
  // Two layers are told apart here: the call succeeds, and the optional inside is empty. A missing
  // argument is an ordinary state, not an error.
  auto none = derive_evaluation(*result, std::nullopt);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  auto at_three = derive_evaluation(*result, q("3"));
  ASSERT_TRUE(at_three.has_value());
  // With x = 3 the value is 9 + 1 = 10. The parameter passed above has no effect, since the
  // expression has no c.
  EXPECT_EQ((*at_three)->value, q("10"));
}

}  // namespace
}  // namespace lumaro::input
