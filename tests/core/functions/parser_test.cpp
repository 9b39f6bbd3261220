/*
 * Checks how typed notation becomes an expression tree, and which code and message refuse it
 * otherwise. Before reading, a rewriting step turns LaTeX commands and Unicode signs into plain
 * text; the last two tests call that step and its brace matcher directly. The others go through
 * parse, with expect_reads comparing whole trees and expect_refusals comparing both parts of the
 * error. The limits on bytes, tokens, names, nesting, exponents and tree size are tried on both
 * sides of their bounds.
 */
#include "core/functions/parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/record.hpp"
#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::testing {
namespace {

using parser::parse;

Expr euler() { return Expr::E{}; }
// The variant expected when the exponent does not read as an integer that fits the integer power.
Expr real_power(Expr base, Expr exponent) { return Expr::PositiveRealPower{std::move(base), std::move(exponent)}; }
Expr declared(std::string_view name, Expr argument) { return Expr::FunctionCall{std::string(name), std::move(argument)}; }
// Degrees are a tree and not a number: 30 degrees is (30 * pi) / 180, left unreduced.
Expr in_degrees(Expr value) { return div(mul(std::move(value), pi()), num("180")); }
Expr log_of(Expr value) { return elementary("log", std::move(value)); }

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The x inside the given number of parenthesis pairs: nested(2) is ((x)).
std::string nested(std::size_t pairs) { return repeated("(", pairs) + "x" + repeated(")", pairs); }

// Starts with one term, so ones_summed(3) is 1+1+1, with two additions.
std::string ones_summed(std::size_t terms) {
  std::string out = "1";
  for (std::size_t i = 1; i < terms; ++i) out += "+1";
  return out;
}

// The tree as JSON, or the code and message of the refusal; used in failure messages.
std::string shown(const core::Result<Expr>& got) {
  return got ? json::to_text(*got) : std::string(got.error().code) + ": " + got.error().message;
}

struct Read {
  std::string text;
  Expr tree;
};

// A failed ASSERT leaves only this helper: the rest of its rows go unchecked, but the calling test
// carries on.
void expect_reads(const std::vector<Read>& rows) {
  for (const Read& row : rows) {
    const auto got = parse(row.text);
    ASSERT_TRUE(got) << "«" << row.text << "» " << shown(got);
    // Compares structure and not value: 0.5 is the single rational 1/2, while 1/2 typed as a
    // quotient is a division of two numbers.
    EXPECT_EQ(*got, row.tree) << "«" << row.text << "» gave " << json::to_text(*got) << ", wanted "
                              << json::to_text(row.tree);
  }
}

// An input with the exact code and message expected for it.
struct Refused {
  std::string text;
  std::string_view code;
  std::string message;
};

void expect_refusals(const std::vector<Refused>& rows) {
  for (const Refused& row : rows) {
    const auto got = parse(row.text);
    ASSERT_FALSE(got) << "«" << row.text << "» read as " << shown(got);
    EXPECT_EQ(got.error().code, row.code) << "«" << row.text << "» " << got.error().message;
    EXPECT_EQ(got.error().message, row.message) << "«" << row.text << "»";
  }
}

constexpr std::string_view kInvalid = "invalid_expression";
// Used wherever an operand should start and none does, which includes input that is empty or
// blank.
const std::string kOperand = "Enter a number, symbol or function argument.";
const std::string kParenthesise = "Put the function argument in parentheses.";
// Also the answer to a second argument for a function that takes just one, as in sin(1, 2).
const std::string kTwoArguments = "Use log(base, value) or approx(value, absolute precision).";
const std::string kTrailing = "Unexpected trailing notation.";

// A name followed by a parenthesis is a call, so x(x+1) applies x; the constants e and pi multiply
// instead. Letters without a break form one name, so xy and sinx are symbols while x y is a
// product. \operatorname{f}(x) is a product as well, because rewriting puts the f in parentheses
// of its own.
TEST(FunctionParser, ConstructsGiveTheirVariants) {
  const Expr x = sym("x");
  // Powers bind tighter than a leading minus and group to the right, so 2^3^2 is 2^(3^2). An
  // exponent that reads as an integer, 2.0 included, gives an integer power; a fraction, a symbol
  // or a parenthesised quotient gives a real power. 3000000000 does not fit a 32-bit integer and
  // also becomes a real power, whereas smaller integers past 1024 are refused. A degree sign after
  // an exponent belongs to the exponent. Neutral terms disappear: x+0, 1*x*1 and x/1 all read as
  // x.
  expect_reads({
      {"7", num("7")},
      {"0.25", num("1", "4")},
      {".5", num("1", "2")},
      {"5.", num("5")},
      {"e", euler()},
      {"\\mathrm{e}", euler()},
      {"pi", pi()},
      {"π", pi()},
      {"\\pi", pi()},
      {"x", x},
      {"s_1", sym("s_1")},
      {"a-b+c", add(add(sym("a"), neg(sym("b"))), sym("c"))},
      {"a/b*c", mul(div(sym("a"), sym("b")), sym("c"))},
      {"a+b*c", add(sym("a"), mul(sym("b"), sym("c")))},
      {"x+0", x},
      {"1*x*1", x},
      {"x/1", x},
      {"2x", mul(num("2"), x)},
      {"3(x+1)", mul(num("3"), add(x, num("1")))},
      {"(x+1)(x-1)", mul(add(x, num("1")), add(x, neg(num("1"))))},
      {"x y", mul(x, sym("y"))},
      {"2 pi x", mul(mul(num("2"), pi()), x)},
      {"xy", sym("xy")},
      {"x2", sym("x2")},
      {"sinx", sym("sinx")},
      {"sin(x)", elementary("sin", x)},
      {"\\sin{x}", elementary("sin", x)},
      {"\\sqrt{x}", elementary("sqrt", x)},
      {"f(x)", declared("f", x)},
      {"x(x+1)", declared("x", add(x, num("1")))},
      {"sen(x)", declared("sen", x)},
      {"e(x)", mul(euler(), x)},
      {"pi(x)", mul(pi(), x)},
      {"-2", neg(num("2"))},
      {"--x", x},
      {"-0", num("0")},
      {"+x", x},
      {"-x^2", neg(ipow(x, 2))},
      {"x^-1", ipow(x, -1)},
      {"x^{2}", ipow(x, 2)},
      {"x^2.0", ipow(x, 2)},
      {"x²", ipow(x, 2)},
      {"x³", ipow(x, 3)},
      {"x^-3000000000", real_power(x, neg(num("3000000000")))},
      {"x^0.5", real_power(x, num("1", "2"))},
      {"x^(1/2)", real_power(x, div(num("1"), num("2")))},
      {"2^3^2", real_power(num("2"), ipow(num("3"), 2))},
      {"2^x", real_power(num("2"), x)},
      {"e^x", real_power(euler(), x)},
      {"x^3000000000", real_power(x, num("3000000000"))},
      {"x^2°", real_power(x, in_degrees(num("2")))},
      {"30°", in_degrees(num("30"))},
      {"degrees(30)", in_degrees(num("30"))},
      {"\\degrees{30}", in_degrees(num("30"))},
      {"30°^2", ipow(in_degrees(num("30")), 2)},
      {"\\frac{1}{2}", div(num("1"), num("2"))},
      {"\\frac {1} {x}", div(num("1"), x)},
      {"\\frac{\\frac{1}{2}}{3}", div(div(num("1"), num("2")), num("3"))},
      {"\\frac{1}{\\frac{x}{2}}", div(num("1"), div(x, num("2")))},
      {"\\left(x+1\\right)^2", ipow(add(x, num("1")), 2)},
      {"2\\cdot3", mul(num("2"), num("3"))},
      {"2\\times3", mul(num("2"), num("3"))},
      {"2·3", mul(num("2"), num("3"))},
      {"2×3", mul(num("2"), num("3"))},
      {"2\\,x", mul(num("2"), x)},
      {"2\\!x", mul(num("2"), x)},
      {"\\operatorname{f}(x)", mul(sym("f"), x)},
      {"$x^2$", ipow(x, 2)},
      {"$$x^2$$", ipow(x, 2)},
      {"  x \u00A0", x},
      {"−x", neg(x)},
      {"1–x", add(num("1"), neg(x))},
      {"2·sin(x − π/3) + 1", add(mul(num("2"), elementary("sin", add(x, neg(div(pi(), num("3")))))), num("1"))},
  });
}

TEST(FunctionParser, FunctionNamesAndLogarithmBases) {
  const Expr x = sym("x");
  std::vector<Read> rows;
  // Each name is tried as plain notation and as a LaTeX command with a braced argument.
  for (const std::string_view name : {"sqrt", "asin", "acos", "atan", "abs", "exp", "log", "sin", "cos", "tan"}) {
    rows.push_back({std::string(name) + "(x)", elementary(name, x)});
    rows.push_back({"\\" + std::string(name) + "{x}", elementary(name, x)});
  }
  // The base comes first in log(2, 8). The tree stays a quotient of logarithms and is not reduced
  // to 3.
  const Expr log8_over_log2 = div(log_of(num("8")), log_of(num("2")));
  // The base in a name is what follows the first underscore, so log_log_2 has the symbol log_2 as
  // its base. The arguments of approx are computed exactly while reading: (2+3)^2 becomes 25 and
  // 2^-3 becomes 1/8.
  rows.insert(rows.end(), {
                              {"ln(x)", log_of(x)},
                              {"\\ln(x)", log_of(x)},
                              {"log(2, 8)", log8_over_log2},
                              {"log_2(8)", log8_over_log2},
                              {"log_10(x)", div(log_of(x), log_of(num("10")))},
                              {"log_e(x)", div(log_of(x), log_of(euler()))},
                              {"log_b(x)", div(log_of(x), log_of(sym("b")))},
                              {"log_log_2(x)", div(log_of(x), log_of(sym("log_2")))},
                              {"log(x, 1)", div(log_of(num("1")), log_of(x))},
                              {"approx(0.333, 0.001)", approx(q("333", "1000"), q("1", "1000"))},
                              {"approx(-1/3, 1/100)", approx(q("-1", "3"), q("1", "100"))},
                              {"approx((2+3)^2, 2^-3)", approx(q("25"), q("1", "8"))},
                              {"2approx(1, 0.5)", mul(num("2"), approx(q("1"), q("1", "2")))},
                          });
  expect_reads(rows);
}

TEST(FunctionParser, Refusals) {
  // The base of log_ has to be part of the name, so log_(2)(8) lacks an operand; \log_{2}(8) is
  // rewritten to just that. A comma is no decimal sign, which makes the 5 in 1,5 trailing
  // notation. A vertical tab does not count as space between LaTeX arguments. A byte that is not
  // valid UTF-8 is shown as the replacement character. In the last row 1 followed by 78 zeros is
  // 10^78, while 2^256 is about 1.16 * 10^77.
  expect_refusals({
      {"", kInvalid, kOperand},
      {" \t\u3000", kInvalid, kOperand},
      {"$$", kInvalid, kOperand},
      {"2+", kInvalid, kOperand},
      {"*3", kInvalid, kOperand},
      {"()", kInvalid, kOperand},
      {")", kInvalid, kOperand},
      {"x^", kInvalid, kOperand},
      {"°", kInvalid, kOperand},
      {"sin()", kInvalid, kOperand},
      {"log_(2)(8)", kInvalid, kOperand},
      {"\\log_{2}(8)", kInvalid, kOperand},
      {"(x", kInvalid, "Close the parenthesis."},
      {"(1, 2)", kInvalid, "Close the parenthesis."},
      {"f(x", kInvalid, "Close the function argument."},
      {"log(1, 2, 3)", kInvalid, "Close the function argument."},
      {"sin x", kInvalid, kParenthesise},
      {"\\sin x", kInvalid, kParenthesise},
      {"sqrt 2", kInvalid, kParenthesise},
      {"ln", kInvalid, kParenthesise},
      {"degrees 30", kInvalid, kParenthesise},
      {"approx", kInvalid, kParenthesise},
      {"\\operatorname{sin}(x)", kInvalid, kParenthesise},
      {"sin(1, 2)", kInvalid, kTwoArguments},
      {"ln(1, 2)", kInvalid, kTwoArguments},
      {"log_2(1, 2)", kInvalid, kTwoArguments},
      {"f(1, 2)", kInvalid, kTwoArguments},
      {"x)", kInvalid, kTrailing},
      {"1,5", kInvalid, kTrailing},
      {"30°°", kInvalid, kTrailing},
      {"x^2^", kInvalid, kOperand},
      {"1.2.3", kInvalid, "Use one decimal point per number."},
      {"..", kInvalid, "Use one decimal point per number."},
      {"\\frac 1 2", kInvalid, "Use braced LaTeX arguments."},
      {"\\frac{1}", kInvalid, "Use braced LaTeX arguments."},
      {"\\frac{1}\v{2}", kInvalid, "Use braced LaTeX arguments."},
      {"\\frac{1}{2", kInvalid, "Close the LaTeX group."},
      {"\\frac{1", kInvalid, "Close the LaTeX group."},
      {"\\sqrt[3]{x}", kInvalid, "Unrecognised character [."},
      {"|x|", kInvalid, "Unrecognised character |."},
      {"\\alpha", kInvalid, "Unrecognised character \\."},
      {"x=1", kInvalid, "Unrecognised character =."},
      {"ç", kInvalid, "Unrecognised character ç."},
      {"x\xff", kInvalid, "Unrecognised character \uFFFD."},
      {"x^2000", "expression_limit", "Integer exponents are limited to 1,024."},
      {"x^-2147483648", "expression_limit", "Integer exponents are limited to 1,024."},
      {"approx(1)", "invalid_function", "Unknown elementary function."},
      {"approx(pi, 0.1)", "invalid_measurement", "Enter a decimal or rational value and positive absolute precision."},
      {"approx(1, sqrt(2))", "invalid_measurement",
       "Enter a decimal or rational value and positive absolute precision."},
      {"approx(1, 0)", "invalid_measurement",
       "An approximate measurement needs a finite value and positive absolute precision."},
      {"approx(1, -0.1)", "invalid_measurement",
       "An approximate measurement needs a finite value and positive absolute precision."},
      {"approx(x, 0.1)", "missing_input", "Supply a value for x."},
      {"approx(f(1), 0.1)", "missing_definition", "Resolve the captured definition of f."},
      {"approx(1, 1/0)", "undefined_expression", "Division by zero is undefined."},
      {"approx(approx(1, 0.1), 0.1)", "approximate_input",
       "This measured input supports numerical evaluation; an exact premise is unavailable."},
      {"1" + std::string(78, '0'), kInvalid, "The integer exceeds the 256-bit input limit."},
  });
}

TEST(FunctionParser, LimitsAtAndPastTheirBounds) {
  // Exactly kMaxBytes long. The padding counts towards the size, so a single further blank is
  // refused below.
  const std::string x_in_8k = "x" + std::string(parser::kMaxBytes - 1, ' ');
  const std::string name_32 = std::string(32, 'a');
  // The 512 ones are a product by juxtaposition that folds to 1, with one token each. The minus
  // signs number 62 and not 63 because an even count is needed to cancel out and leave a bare x.
  expect_reads({
      {x_in_8k, sym("x")},
      {name_32, sym(name_32)},
      {repeated("1 ", 512), num("1")},
      {nested(63), sym("x")},
      {repeated("-", 62) + "x", sym("x")},
      {repeated("+", 63) + "x", sym("x")},
      {"x^1024", ipow(sym("x"), 1024)},
      {"x^-1024", ipow(sym("x"), -1024)},
  });
  // Only success matters here; one more term meets the tree limit below.
  ASSERT_TRUE(parse(ones_summed(64)));
  // Two rows also pin the order of the checks: the byte limit is reported before the unknown
  // character |, and so is the token limit. The limit on names counts the whole of log_ and its
  // base, here 4 + 29 = 33 characters.
  expect_refusals({
      {x_in_8k + " ", "input_limit", "The expression exceeds 8 KiB."},
      {std::string(parser::kMaxBytes + 1, '|'), "input_limit", "The expression exceeds 8 KiB."},
      {name_32 + "b", "invalid_symbol", "Names are limited to 32 characters."},
      {"log_" + std::string(29, '2') + "(x)", "invalid_symbol", "Names are limited to 32 characters."},
      {repeated("1 ", 513), "expression_limit", "The expression exceeds its token limit."},
      {repeated("1 ", 513) + "|", "expression_limit", "The expression exceeds its token limit."},
      {nested(64), "expression_limit", "Notation is nested too deeply."},
      {repeated("+", 64) + "x", "expression_limit", "Notation is nested too deeply."},
      {ones_summed(65), "expression_limit", "The expression exceeds its node or depth limit."},
      {"x^1025", "expression_limit", "Integer exponents are limited to 1,024."},
      {"x^-1025", "expression_limit", "Integer exponents are limited to 1,024."},
  });
}

// This step works on text alone and judges nothing: \alpha passes through unchanged, and it is
// parse that refuses it.
TEST(FunctionParser, RewritingIntoPlainNotation) {
  struct Row {
    std::string text;
    std::string plain;
  };
  // A fraction gets parentheses around each part and around the whole, so that a neighbouring
  // power or division applies to all of it. \pi\,\!x keeps one blank, without which pi and x would
  // join into the name pix. Outer blanks are trimmed before the dollar signs go, so the blanks
  // within $ x $ remain.
  const std::vector<Row> rows = {
      {"−x–1", "-x-1"},
      {"2π", "2pi"},
      {"x²+y³", "x^2+y^3"},
      {"2×3·4", "2*3*4"},
      {"\\left(x\\right)", "(x)"},
      {"2\\cdot3\\times4", "2*3*4"},
      {"\\pi\\,\\!x", "pi x"},
      {"\\mathrm{e}^x", "e^x"},
      {"\\operatorname{f}(x)", "(f)(x)"},
      {"\\frac{1}{2}", "((1)/(2))"},
      {"\\frac \n{1}\t{2}", "((1)/(2))"},
      {"\\frac{\\frac{a}{b}}{c}", "((((a)/(b)))/(c))"},
      {"\\frac{a}{b}+\\frac{c}{d}", "((a)/(b))+((c)/(d))"},
      {"\\sqrt{x}\\asin{x}\\acos{x}\\atan{x}", "sqrt(x)asin(x)acos(x)atan(x)"},
      {"\\sin\\cos\\tan\\exp\\log\\ln\\abs", "sincostanexploglnabs"},
      {"\\approx{1}\\degrees{2}", "approx(1)degrees(2)"},
      {"x^{2}", "x^(2)"},
      {"\\alpha", "\\alpha"},
      {" \u3000$$x$$\n", "x"},
      {"$ x $", " x "},
  };
  for (const Row& row : rows) {
    const auto got = parser::normalise::text(row.text);
    ASSERT_TRUE(got) << row.text;
    EXPECT_EQ(*got, row.plain) << row.text;
  }
}

TEST(FunctionParser, BracedGroups) {
  struct Row {
    std::string text;
    // A byte offset into text; blanks from there to the opening brace are skipped.
    std::size_t start;
    std::string contents;  // empty with a message: refused
    // The offset just past the closing brace, where reading would go on.
    std::size_t after;
    std::string message;
  };
  // In the second row the brace opens at offset 6 and its partner is at 12, so reading resumes at
  // 13. Inner braces are matched and kept in the contents.
  const std::vector<Row> rows = {
      {"{ab}c", 0, "ab", 4, ""},
      {"x \t\n\f\r{a{b}c}d", 1, "a{b}c", 13, ""},
      {"{}", 0, "", 2, ""},
      {"\v{a}", 0, "", 0, "Use braced LaTeX arguments."},
      {"a", 0, "", 0, "Use braced LaTeX arguments."},
      {"  ", 0, "", 0, "Use braced LaTeX arguments."},
      {"{a{b}", 0, "", 0, "Close the LaTeX group."},
  };
  for (const Row& row : rows) {
    const auto got = parser::normalise::group(row.text, row.start);
    // The message decides, as empty contents alone are also the valid result for {}.
    if (!row.message.empty()) {
      ASSERT_FALSE(got) << row.text;
      EXPECT_EQ(got.error().code, kInvalid);
      EXPECT_EQ(got.error().message, row.message);
      // Skips the checks below, which read a value that a refused row does not have.
      continue;
    }
    ASSERT_TRUE(got) << row.text;
    EXPECT_EQ(got->first, row.contents);
    EXPECT_EQ(got->second, row.after);
  }
}

}  // namespace
}  // namespace lumaro::functions::testing
