/*
 * Checks the LaTeX written for expressions, relations and items. Most tests are tables of Rendered
 * rows, each a tree with its exact output, so a changed space or bracket fails. The trees are
 * built by hand, which allows shapes such as an empty sum or a sum nested in a sum. The rules
 * under test are mainly about when brackets, signs, multiplication dots and degree marks appear.
 */
#include "core/scalar/render.hpp"

#include <gtest/gtest.h>

#include "core/scalar/item.hpp"
#include "core/scalar/symbols.hpp"
#include "tests/support/scalar_build.hpp"

namespace lumaro::scalar {
namespace render_test {
namespace {

// Declared one by one: in a unity batch a using-directive would set these
// beside other tests' helpers of the same names.
using build::add;
using build::div;
using build::ipow;
using build::mul;
using build::neg;
using build::num;
using build::real;
using build::root;
using build::trig;
using build::var;

struct Rendered {
  Expr expr;
  std::string latex;
};

// Brackets appear where a looser operation sits inside a tighter one: a sum inside a product,
// after a minus or under a power. Sums inside sums and products inside products are written flat.
TEST(Render, BindingLevelsAndEveryVariant) {
  const Expr x = var("x"), y = var("y"), z = var("z");
  // The dot is dropped only for a number directly before a root, 2\sqrt{3}; a symbol before the
  // root or a number after it keeps the dot. A negation and a negative number also differ as later
  // factors: neg(y) is written bare, while -2 is bracketed. Unknown names fall back to a default,
  // so the constant "tau" is written as e and the count "other" like "arr_rep".
  const Rendered cases[] = {
      {mul({add({x, num(1)}), y}), "\\left(x + 1\\right) \\cdot y"},
      {neg(add({x, num(1)})), "-\\left(x + 1\\right)"},
      {add({x, neg(mul({num(2), y}))}), "x - 2 \\cdot y"},
      {add({x, neg(add({y, z}))}), "x - \\left(y + z\\right)"},
      {add({neg(x), y}), "-x + y"},
      {add({x, add({y, z})}), "x + y + z"},
      {add({add({x, y}), z}), "x + y + z"},
      {mul({x, mul({y, z})}), "x \\cdot y \\cdot z"},
      {mul({x, neg(y)}), "x \\cdot -y"},
      {ipow(neg(x), 2), "\\left(-x\\right)^{2}"},
      {ipow(ipow(x, 2), 3), "\\left(x^{2}\\right)^{3}"},
      {ipow(x, -1), "x^{-1}"},
      {Expr::Factorial{add({var("n"), num(1)})}, "\\left(n + 1\\right)!"},
      {mul({num(2), root(num(3))}), "2\\sqrt{3}"},
      {mul({x, root(num(3))}), "x \\cdot \\sqrt{3}"},
      {mul({root(num(3)), num(2)}), "\\sqrt{3} \\cdot 2"},
      {mul({div(num(1), num(2)), x}), "\\frac{1}{2} \\cdot x"},
      {mul({add({}), x}), "\\left(\\right) \\cdot x"},
      {num("-3", "4"), "-\\frac{3}{4}"},
      {Expr::Call{"s:f", add({x, num(1)})}, "f\\left(x + 1\\right)"},
      {Expr::NthRoot{3, num(8)}, "\\sqrt[3]{8}"},
      {Expr::Common{true, {num(4), num(6)}}, "\\operatorname{mdc}\\left(4, 6\\right)"},
      {Expr::Common{false, {num(4), num(6)}}, "\\operatorname{mmc}\\left(4, 6\\right)"},
      {Expr::Absolute{add({x, neg(num(1))})}, "\\left|x - 1\\right|"},
      {Expr::Constant{"pi"}, "\\pi"},
      {Expr::Constant{"tau"}, "e"},
      {real("sen", x), "\\operatorname{sen}\\left(x\\right)"},
      {Expr::Power{x, add({var("n"), num(1)})}, "x^{n + 1}"},
      {Expr::Count{"comb", num(5), num(2)}, "{}^{5}C_{2}"},
      {Expr::Count{"arr", num(5), num(2)}, "{}^{5}A_{2}"},
      {Expr::Count{"arr_rep", num(5), num(2)}, "{}^{5}A'_{2}"},
      {Expr::Count{"other", num(5), num(2)}, "{}^{5}A'_{2}"},
      // Negative numbers as a base or a later factor are bracketed.
      {ipow(num(-2), 2), "\\left(-2\\right)^{2}"},
      {Expr::Power{num("-1", "2"), x}, "\\left(-\\frac{1}{2}\\right)^{x}"},
      {mul({num(3), num(-2)}), "3 \\cdot \\left(-2\\right)"},
      {mul({num(-2), x}), "-2 \\cdot x"},
      {ipow(num(2), 2), "2^{2}"},
  };
  for (const Rendered& c : cases) EXPECT_EQ(c.expr.render(), c.latex);
}

// Signs as a teacher writes them: a negative term is subtracted, a product led
// by -1 is a negation, and a negative number under a negation is bracketed.
TEST(Render, SignsOfNegativeTermsAndCoefficients) {
  const Expr x = var("x"), y = var("y"), z = var("z"), m = var("m"), p = var("p");
  // A leading factor of -1 turns into a sign and disappears: x + (-1)·(y + z) becomes x - (y + z).
  // In (-1)·(-2)·x the -2 then stands right after that sign and needs brackets. A product of -1
  // alone stays "-1" since nothing is left to negate, and a factor of 1 is kept.
  const Rendered cases[] = {
      {add({mul({num(3), ipow(x, 2)}), mul({num(-1), x}), num(1)}), "3 \\cdot x^{2} - x + 1"},
      {add({x, num(-1)}), "x - 1"},
      {add({mul({num(-1), m}), num(-2)}), "-m - 2"},
      {div(mul({num(-1), p}), num(2)), "\\frac{-p}{2}"},
      {neg(num(-2)), "-\\left(-2\\right)"},
      {neg(mul({num(-1), x})), "-\\left(-x\\right)"},
      {add({x, mul({num(-3), y})}), "x - 3 \\cdot y"},
      {add({x, mul({num(-2), root(num(3))})}), "x - 2\\sqrt{3}"},
      {add({x, mul({num(-1), root(num(3))})}), "x - \\sqrt{3}"},
      {add({x, mul({num(-1), add({y, z})})}), "x - \\left(y + z\\right)"},
      {add({x, num("-1", "2")}), "x - \\frac{1}{2}"},
      {add({num(-1), x}), "-1 + x"},
      {mul({num(-1), num(-2), x}), "-\\left(-2\\right) \\cdot x"},
      {ipow(mul({num(-1), x}), 2), "\\left(-x\\right)^{2}"},
      {mul({num(-1)}), "-1"},
      {mul({num(1), x}), "1 \\cdot x"},
  };
  for (const Rendered& c : cases) EXPECT_EQ(c.expr.render(), c.latex);
}

// Numbers that are angles get a degree mark: the whole argument, or a term of a sum. A coefficient
// does not, so 2·x carries no mark. Sums and products are bracketed, while a single number,
// negated number or symbol is not.
TEST(Render, TrigonometricArguments) {
  const Rendered cases[] = {
      {trig("sen", num(30)), "\\operatorname{sen} 30^\\circ"},
      {trig("sen", neg(num(45))), "\\operatorname{sen} -45^\\circ"},
      {trig("sen", num("121", "4")), "\\operatorname{sen} \\frac{121}{4}^\\circ"},
      {trig("cos", Expr::Symbol{"s:α"}), "\\operatorname{cos} \\alpha"},
      {trig("cos", var("x")), "\\operatorname{cos} x"},
      {trig("tg", mul({num(2), var("x")})), "\\operatorname{tg} \\left(2 \\cdot x\\right)"},
      {trig("sen", add({num(90), neg(var("x"))})), "\\operatorname{sen} \\left(90^\\circ - x\\right)"},
      {trig("tg", add({var("x"), num(1)})), "\\operatorname{tg} \\left(x + 1^\\circ\\right)"},
      {trig("sen", add({num(30), Expr::Symbol{"s:α"}})), "\\operatorname{sen} \\left(30^\\circ + \\alpha\\right)"},
  };
  for (const Rendered& c : cases) EXPECT_EQ(c.expr.render(), c.latex);
  // Outside a trigonometric argument the letter is written as it is, not as \alpha.
  EXPECT_EQ(Expr(Expr::Symbol{"s:α"}).render(), "α");
}

// The second field chooses the notation. With a variable the result is a fraction in dy and dx,
// with a plain symbol inside the numerator and any other expression in brackets behind it. With an
// empty variable it is written with primes, one per order, and order 0 gives the differential
// d(x).
TEST(Render, Derivatives) {
  using D = Expr::Derivative;
  // A point of evaluation appears only in the prime form, as in f'(2). The fraction form omits it,
  // so the first and third rows give the same text.
  const Rendered cases[] = {
      {D{var("y"), "s:x", 1, std::nullopt}, "\\frac{dy}{dx}"},
      {D{var("y"), "s:x", 3, std::nullopt}, "\\frac{d^{3}y}{dx^{3}}"},
      {D{var("y"), "s:x", 1, Box<Expr>(num(2))}, "\\frac{dy}{dx}"},
      {D{ipow(var("x"), 3), "s:x", 1, std::nullopt}, "\\frac{d}{dx}\\left(x^{3}\\right)"},
      {D{var("f"), "", 2, std::nullopt}, "f''"},
      {D{var("f"), "", 1, Box<Expr>(num(2))}, "f'\\left(2\\right)"},
      {D{ipow(var("x"), 2), "", 1, Box<Expr>(num(2))}, "\\left(x^{2}\\right)'"},
      {D{var("x"), "", 0, std::nullopt}, "d\\left(x\\right)"},
  };
  for (const Rendered& c : cases) EXPECT_EQ(c.expr.render(), c.latex);
}

TEST(Render, Items) {
  const Expr x = var("x");
  EXPECT_EQ(ScalarItem(ScalarItem::Relation{"le", x, num(3)}).latex(), "x \\le 3");
  // An operator that is not recognised is written as \ge, not refused.
  EXPECT_EQ(ScalarItem(ScalarItem::Relation{"what", x, num(3)}).latex(), "x \\ge 3");
  EXPECT_EQ(ScalarItem(ScalarItem::FunctionDefinition{"s:f", "s:x", add({ipow(x, 2), num(1)})}).latex(),
            "f(x) = x^{2} + 1");
  EXPECT_EQ(ScalarItem(ScalarItem::Joined{"and", {Related{"gt", x, num(1)}, Related{"lt", x, num(3)}}}).latex(),
            "x > 1 \\land x < 3");
  // With a single relation there is nothing to join, so no joiner is written.
  EXPECT_EQ(ScalarItem(ScalarItem::Joined{"or", {Related{"ne", x, num(1)}}}).latex(), "x \\ne 1");
  EXPECT_EQ(relation_latex("eq", x, num(0)), "x = 0");
  // Applies the marking used for trigonometric arguments without a function around it: 30 gets its
  // degree mark and β becomes a command.
  EXPECT_EQ(degrees_latex(add({num(30), neg(Expr::Symbol{"s:β"})})), "30^\\circ - \\beta");
}

// Looks for "d(" as a separate word. A letter before it, as in "sind(x)", or a backslash rules it
// out, and the closing bracket is not needed: "d(" alone counts.
TEST(Render, WritesDifferentials) {
  for (const char* yes : {"d(", "d(x^2) = 2x d(x)", "y = 3 d(x)", "(d(x))"}) EXPECT_TRUE(writes_differentials(yes)) << yes;
  for (const char* no : {"", "d", "sind(x)", "\\d(x)", "dx"}) EXPECT_FALSE(writes_differentials(no)) << no;
}

// Trees read from JSON are bounded only by the reader's nesting limit; the
// deepest chain it admits renders (and is collected) without trouble.
TEST(Render, DeepestTreeTheReaderAdmits) {
  std::string text = R"({"kind":"symbol","id":"s:x"})";
  // Counts nested objects, so the bare symbol is already one level.
  int depth = 1;
  for (;;) {
    std::string deeper = R"({"kind":"negate","value":)" + text + "}";
    auto value = json::parse(deeper);
    Expr e;
    // The refused text is thrown away, so text and depth still describe the last tree that was
    // accepted.
    if (!value || !Expr::json_read(*value, e)) break;
    text = std::move(deeper);
    ++depth;
  }
  Expr e;
  // The trees built in the loop are gone by now, so the accepted text is read once more.
  ASSERT_TRUE(Expr::json_read(json::parse(text).value(), e));
  // Equality shows that the nesting limit is what ended the loop, and that the expression reader
  // does not give up earlier.
  EXPECT_EQ(depth, json::kMaxDepth);
  const std::string latex = e.render();
  EXPECT_TRUE(latex.starts_with("-\\left(-\\left(")) << latex.substr(0, 40);
  // The innermost negation holds a bare symbol and needs no brackets, while the negations around
  // it do.
  EXPECT_NE(latex.find("-\\left(-x\\right)\\right)"), std::string::npos);
  std::set<std::string> ids;
  // Collecting symbols has to reach the bottom of the chain, where the only identifier is.
  e.symbols(ids);
  EXPECT_EQ(ids, std::set<std::string>{"s:x"});
}

}  // namespace
}  // namespace render_test
}  // namespace lumaro::scalar
