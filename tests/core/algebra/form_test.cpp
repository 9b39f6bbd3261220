/*
 * Checks the conversion of expression trees into a Form: a numerator and a denominator polynomial,
 * plus the polynomials that must not be zero for the original expression to be defined.
 * Form::from_expr walks a tree and charges a Budget as it goes; it cancels what it can but keeps
 * the conditions of what it cancelled. Square roots and trigonometric values without a rational
 * result enter the polynomials as extra variables named "surd:" or "trig:". What cannot be written
 * this way is refused, and the tests fix the error codes and most messages, the limits on size and
 * the exact work charged.
 */
#include "core/algebra/form.hpp"

#include <gtest/gtest.h>

#include "core/json/json.hpp"
#include "core/scalar/symbols.hpp"
#include "core/scalar/values.hpp"
#include "tests/core/algebra/print.hpp"
#include "tests/core/algebra/trees.hpp"

namespace lumaro::algebra::polynomial {
namespace {

using namespace trees;
using scalar::Expr;

constexpr std::string_view kUndefined = "An original denominator or nonpositive power is undefined.";

Form form(const Expr& e) {
  Budget b = Budget::default_();
  auto r = Form::from_expr(e, b);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().debug());
  return r ? std::move(*r) : Form{};
}

// ASSERT leaves only this helper, not the test that called it, so one refusal that goes missing
// does not hide the checks after it.
void refused(const Expr& e, std::string_view code, std::string_view message) {
  Budget b = Budget::default_();
  auto r = Form::from_expr(e, b);
  ASSERT_FALSE(r.has_value()) << "expected " << code;
  EXPECT_EQ(r.error().code, code);
  EXPECT_EQ(r.error().message, message);
}

TEST(Form, QuotientsCancelAndKeepTheirConditions) {
  // x/x becomes 1/1 but keeps the condition x, because the original has no value at 0. Without it,
  // x/x and 1 would count as the same expression.
  EXPECT_EQ(form(div(x(), x())), (Form{px({1}), px({1}), {px({0, 1})}}));
  refused(div(num(0), num(0)), "undefined_expression", kUndefined);
  EXPECT_EQ(form(pow(x(), 0)), (Form{px({1}), px({1}), {px({0, 1})}}));
  // A negative power records both the base x and the divisor x² as conditions, in that order.
  EXPECT_EQ(form(pow(x(), -2)), (Form{px({1}), px({0, 0, 1}), {px({0, 1}), px({0, 0, 1})}}));
  refused(pow(num(0), 0), "undefined_expression", kUndefined);
  // (x^2 - 1)/(x - 1) = x + 1 with the condition x - 1.
  EXPECT_EQ(form(div(add(pow(x(), 2), num(-1)), add(x(), num(-1)))), (Form{px({1, 1}), px({1}), {px({-1, 1})}}));
}

TEST(Form, SeveralVariablesCancelOnlyCommonMonomials) {
  // (x^2 - y^2)/(x - y) is scaled so that the denominator's greatest monomial y has coefficient 1.
  const Form f = form(div(add(pow(x(), 2), neg(pow(y(), 2))), add(x(), neg(y()))));
  Poly numerator = px({0, 0, -1});
  numerator.terms.emplace(Monomial{{"s:y", 2}}, q(1));
  Poly denominator = px({0, -1});
  denominator.terms.emplace(Monomial{{"s:y", 1}}, q(1));
  // The condition keeps the divisor as it was written, x − y, while the denominator was turned
  // into y − x by the scaling. The common factor x − y itself is not cancelled: with several
  // variables only monomials are.
  Poly condition = px({0, 1});
  condition.terms.emplace(Monomial{{"s:y", 1}}, q(-1));
  EXPECT_EQ(f, (Form{numerator, denominator, {condition}}));
  // x*y / (x*y^2): the common monomial x*y cancels.
  const Form g = form(div(mul(x(), y()), mul(x(), pow(y(), 2))));
  EXPECT_EQ(g.numerator, px({1}));
  EXPECT_EQ(g.denominator, px({0, 1}, "s:y"));
}

TEST(Form, SquareRootsStayExactAndLeaveTheDenominator) {
  Budget b = Budget::default_();
  // 1/√2 is rewritten as (1/2)·√2, so the denominator is 1. There is no condition, since √2 is a
  // number other than 0.
  const Poly half_surd2 = Poly::scale(Poly::symbol("surd:2"), q(1, 2), b).value();
  EXPECT_EQ(form(div(num(1), sqrt(num(2)))), (Form{half_surd2, px({1}), {}}));
  EXPECT_EQ(form(sqrt(num(12))), (Form{Poly::scale(Poly::symbol("surd:3"), q(2), b).value(), px({1}), {}}));
  EXPECT_EQ(form(sqrt(num(0))), Form::constant(q(0)));
  EXPECT_EQ(form(sqrt(num(9, 4))), Form::constant(q(3, 2)));
  // √6 is held as √2·√3, two variables in one monomial, so that products of roots can meet the
  // same surds again.
  EXPECT_EQ(form(sqrt(num(6))).numerator.terms.begin()->first, (Monomial{{"surd:2", 1}, {"surd:3", 1}}));
  refused(sqrt(num(-4)), "root_unavailable", "The square root of a negative number is not a real number.");
  refused(sqrt(Expr::Rational{q("1000000000001")}), "root_unavailable",
          "The number under the root has more than twelve digits.");
  // 10^12 has thirteen digits, like the refused number above, but is the square of 10^6, and a
  // perfect square needs no surd. 999999999999 is not a square and just fits the twelve digits.
  EXPECT_EQ(form(sqrt(Expr::Rational{q("1000000000000")})), Form::constant(q(1000000)));
  EXPECT_EQ(form(sqrt(Expr::Rational{q("999999999999")})).denominator, px({1}));
  refused(sqrt(x()), "root_unavailable", "Only the square root of a number is calculated.");
  // 1/(1 + sqrt 2) = sqrt 2 - 1: the conjugate clears the surd.
  Poly expected = Poly::symbol("surd:2");
  expected.terms.emplace(Monomial{}, q(-1));
  EXPECT_EQ(form(div(num(1), add(num(1), sqrt(num(2))))), (Form{expected, px({1}), {}}));
}

TEST(Form, RootsAndPowersOfNumbers) {
  EXPECT_EQ(form(Expr::NthRoot{3, num(-8)}), Form::constant(q(-2)));
  refused(Expr::NthRoot{4, num(-16)}, "real_value", "This root is a real number.");
  refused(Expr::NthRoot{3, num(2)}, "real_value", "This root is a real number.");
  EXPECT_EQ(form(Expr::NthRoot{3, num(8, 27)}), Form::constant(q(2, 3)));

  // The exponent is itself converted first: 6/2 is 3, so the power is 2³ = 8.
  EXPECT_EQ(form(Expr::Power{num(2), div(num(6), num(2))}), Form::constant(q(8)));
  refused(Expr::Power{num(2), x()}, "real_value", "A power with this exponent is a real number.");
  refused(Expr::Power{num(2), num(1, 2)}, "real_value", "A power with this exponent is a real number.");
  // 1 to the power 1025 would be 1, yet it is refused: the exponent's bound of 1024 in size holds
  // whatever the base is.
  refused(Expr::Power{num(1), num(1025)}, "real_value", "A power with this exponent is a real number.");
  refused(Expr::Power{num(1), num(-1025)}, "real_value", "A power with this exponent is a real number.");
  EXPECT_EQ(form(Expr::Power{num(1), num(1024)}), Form::constant(q(1)));
}

TEST(Form, ExactRootOfLargePerfectPowers) {
  // A double estimate misses these; the exact integer root does not.
  const mpz_class base("123456789012345678901");
  // The cube has over sixty digits, far more than a double can hold exactly. Cube and cube plus
  // one must still be told apart.
  mpz_class power;
  mpz_pow_ui(power.get_mpz_t(), base.get_mpz_t(), 3);
  EXPECT_EQ(exact_root::root_of(power, 3), base);
  EXPECT_EQ(exact_root::root_of(power + 1, 3), std::nullopt);
  // A negative number has an exact root only for an odd degree, as the minus of the root of its
  // opposite; the even degree below gives none.
  EXPECT_EQ(exact_root::signed_root_of(-power, 3), mpz_class(-base));
  EXPECT_EQ(exact_root::signed_root_of(-power, 2), std::nullopt);
  mpz_class two64;
  mpz_ui_pow_ui(two64.get_mpz_t(), 2, 64);
  EXPECT_EQ(exact_root::root_of(two64 * two64, 2), two64);  // a root beyond 64 bits
  EXPECT_EQ(exact_root::root_of(0, 5), mpz_class(0));
  EXPECT_EQ(exact_root::root_of(1, 64), mpz_class(1));
  EXPECT_EQ(exact_root::root_of(27, 3), mpz_class(3));
  EXPECT_EQ(exact_root::root_of(26, 3), std::nullopt);
  // Degree 0 has no root and must give an empty answer instead of dividing by it.
  EXPECT_EQ(exact_root::root_of(8, 0), std::nullopt);
  // A square root of a perfect square beyond twelve digits is exact too;
  // a surd that large stays refused.
  const mpz_class big("9223372036854775809");  // 2^63 + 1
  // The number is odd, so its square over 4 is already in lowest terms, which mpq_class does not
  // see to by itself. The root is taken of numerator and denominator apart: (2^63 + 1)/2.
  const Rational square = Rational::bounded(mpq_class(big * big, mpz_class(4))).value();
  EXPECT_EQ(form(sqrt(Expr::Rational{square})), Form::constant(Rational::bounded(mpq_class(big, mpz_class(2))).value()));
  refused(sqrt(Expr::Rational{Rational::bounded(mpq_class(big * big + 1)).value()}), "root_unavailable",
          "The number under the root has more than twelve digits.");
}

TEST(Form, RefusalsOfWhatHasNoPolynomialForm) {
  refused(Expr::Absolute{x()}, "absolute_unavailable",
          "Only the absolute value of a number is a form; a line with |x| is weighed at values.");
  EXPECT_EQ(form(Expr::Absolute{num(-3)}), Form::constant(q(3)));
  // The codes separate the reasons: a name without a definition, a value that is only a real
  // number, and a derivative that has to be computed first.
  refused(Expr::Call{"s:f", x()}, "missing_definition", "Resolve the named function before calculating.");
  refused(Expr::Constant{"pi"}, "real_value", "This line is worth a real number.");
  refused(Expr::Real{"ln", x()}, "real_value", "This line is worth a real number.");
  refused(Expr::Derivative{x(), "s:x", 1, std::nullopt}, "needs_context",
          "A derivative is computed before its line is compared.");
}

TEST(Form, ConditionAndVariableLimits) {
  // Each factor (x − k)/(x − k) is worth 1 and leaves its own condition x − k, so n factors give
  // exactly n different conditions while the polynomials stay small.
  auto product = [](int n) {
    std::vector<Expr> factors;
    for (int k = 1; k <= n; ++k) factors.push_back(div(add(x(), num(-k)), add(x(), num(-k))));
    return Expr(Expr::Multiply{std::move(factors)});
  };
  Budget b = Budget::default_();
  auto ok32 = Form::from_expr(product(32), b);
  ASSERT_TRUE(ok32.has_value()) << ok32.error().debug();
  EXPECT_EQ(*ok32->numerator.terms.begin(), (std::pair<const Monomial, Rational>{{}, q(1)}));
  EXPECT_EQ(ok32->conditions.size(), 32u);
  refused(product(33), "computation_limit", "The expression exceeds 32 definedness conditions.");
  // Dividing by a number other than 0, rational or surd, cannot fail for any x and so adds no
  // condition.
  EXPECT_TRUE(form(div(x(), num(2))).conditions.empty());
  EXPECT_TRUE(form(div(x(), sqrt(num(2)))).conditions.empty());

  std::vector<Expr> nine;
  for (char v = 'a'; v < 'a' + 9; ++v) nine.push_back(var(std::string("s:") + v));
  // Five variables stand above and four below the line, so neither side passes the limit of eight
  // alone; it is the whole quotient that counts.
  refused(div(Expr::Multiply{std::vector<Expr>(nine.begin(), nine.begin() + 5)},
              Expr::Multiply{std::vector<Expr>(nine.begin() + 5, nine.end())}),
          "computation_limit", "Use at most eight free variables in one calculation.");
}

TEST(Form, ScalarExprAndArithmetic) {
  Budget b = Budget::default_();
  EXPECT_EQ(Form::scalar(form(div(num(3), num(6)))).value(), q(1, 2));
  // A form that is not a number is no error here: the call succeeds with an empty optional.
  EXPECT_EQ(Form::scalar(form(x())).value(), std::nullopt);
  EXPECT_EQ(Form::expr(form(div(num(1), x()))), div(num(1), x()));
  EXPECT_EQ(Form::expr(form(add(x(), num(1)))), add(x(), num(1)));
  // (x² − 1)/(x − 1) − (x + 1) is 0 wherever it is defined. The condition x − 1 survives in the
  // difference, so a zero numerator alone does not say that two expressions agree everywhere.
  const Form d = Form::sub(form(div(add(pow(x(), 2), num(-1)), add(x(), num(-1)))), form(add(x(), num(1))), b).value();
  EXPECT_TRUE(d.numerator.is_zero());
  EXPECT_EQ(d.denominator, px({1}));
  EXPECT_EQ(d.conditions, std::vector<Poly>{px({-1, 1})});
  auto zero_divisor = Form::div(form(x()), form(num(0)), b);
  ASSERT_FALSE(zero_divisor.has_value());
  EXPECT_EQ(zero_divisor.error().message, kUndefined);
}

// A sum's form is the fold of Form::add over its terms' forms, with the same
// conditions in the same order and the same work charged, whether the terms
// sit over a denominator of 1 or not, nest or cancel.
TEST(Form, SumsAreTheFoldOfTheirTerms) {
  // The rows mix denominators of 1 with others, nested sums, terms that cancel and the empty sum.
  // A shortcut in the conversion of sums must give the same form for each.
  const std::vector<std::vector<Expr>> sums = {
      {x(), num(2), num(3)},
      {add(add(x(), num(2)), num(2)), num(3)},
      {div(pow(x(), 2), x()), num(1), div(add(x(), num(-1)), add(x(), num(-1)))},
      {num(1), div(num(1), x()), x()},
      {x(), neg(x())},
      {div(num(1), x()), neg(div(num(1), x())), num(4)},
      {num(0), pow(x(), -1), div(x(), x())},
      {},
      {div(num(1), x()), num(2)},
      {add(x(), neg(x())), num(1), x()},
      {add(div(num(1), x()), num(1)), x()},
  };
  for (const std::vector<Expr>& terms : sums) {
    Budget folded_budget = Budget::default_();
    // The fold starts from 0, which is therefore also what the empty sum must give. Conversions
    // and additions are charged to the same budget, so that the total can be compared with the
    // work of the whole sum.
    Form folded = Form::constant(Rational::zero());
    for (const Expr& term : terms) {
      auto next = Form::from_expr(term, folded_budget);
      ASSERT_TRUE(next.has_value());
      folded = Form::add(folded, *next, folded_budget).value();
    }
    Budget budget = Budget::default_();
    auto sum = Form::from_expr(Expr::Add{terms}, budget);
    ASSERT_TRUE(sum.has_value()) << sum.error().debug();
    EXPECT_EQ(*sum, folded) << json::write(Expr(Expr::Add{terms}).json_value());
    // The sum node itself is one unit more.
    EXPECT_EQ(budget.work, folded_budget.work + 1);
  }
}

TEST(Form, ConversionChargesTheBudget) {
  // A flag that is already true cancels the budget from the start, so even a lone symbol, the
  // cheapest tree, must be refused.
  auto flag = std::make_shared<std::atomic<bool>>(true);
  Budget cancelled = Budget::new_(flag);
  auto r = Form::from_expr(x(), cancelled);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, "canceled");
  Budget spent = Budget::default_();
  ASSERT_TRUE(spent.charge(Budget::kWorkLimit).has_value());
  r = Form::from_expr(num(1), spent);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, "computation_limit");
}

}  // namespace
}  // namespace lumaro::algebra::polynomial

namespace lumaro::algebra::polynomial {
namespace {

TEST(Form, ConvertsTheDeepestTreeTheJsonReaderAdmits) {
  // 126 negations around a symbol nest 127 objects, the reader's limit.
  std::string text;
  // The symbol closes its own object, so only the kMaxDepth − 1 negations opened here need the
  // closing braces appended below.
  for (int i = 0; i < json::kMaxDepth - 1; ++i) text += R"({"kind":"negate","value":)";
  text += R"({"id":"s:x","kind":"symbol"})";
  text.append(json::kMaxDepth - 1, '}');
  scalar::Expr tree;
  ASSERT_TRUE(scalar::Expr::json_read(json::parse(text).value(), tree).has_value());
  Budget b = Budget::default_();
  const Form f = Form::from_expr(tree, b).value();
  EXPECT_EQ(f.numerator, Poly::symbol("s:x"));  // an even number of negations
  // One unit for each node: 126 negations and the symbol make 127.
  EXPECT_EQ(b.work, static_cast<std::uint64_t>(json::kMaxDepth));
}

}  // namespace
}  // namespace lumaro::algebra::polynomial

namespace lumaro::algebra::polynomial {
namespace {

using namespace trees;

Expr trig(std::string function, Expr angle) { return Expr::Trig{std::move(function), std::move(angle)}; }
// greatest chooses between the two: false gives the least common multiple, 12 for 4 and 6, and
// true the greatest common divisor, 2 for 4 and 12/2.
Expr common(bool greatest, std::vector<Expr> of) { return Expr::Common{greatest, std::move(of)}; }

TEST(Form, SchoolFunctionsOfNumbersAreEvaluated) {
  EXPECT_EQ(form(trig("sen", num(30))), Form::constant(q(1, 2)));
  // The angle is worked out before it is looked up: 20 + 40 is 60 degrees, whose cosine is 1/2.
  EXPECT_EQ(form(trig("cos", add(num(20), num(40)))), Form::constant(q(1, 2)));
  EXPECT_EQ(form(trig("tg", num(0))), Form::constant(q(0)));
  // sen 45° = sqrt(2)/2 stays exact as a surd.
  Budget b = Budget::default_();
  EXPECT_EQ(form(trig("sen", num(45))).numerator, Poly::scale(Poly::symbol("surd:2"), q(1, 2), b).value());
  refused(trig("tg", num(90)), "undefined_expression", "The tangent of 90° is not a number.");
  // Angles that are not notable, or not numbers, stay one opaque variable.
  for (const Expr& angle : {x(), num(20)}) {
    // sen 20° is a number but has no entry among the exact values, so it is treated like sen x.
    // The variable's name comes from trig_symbol with function and angle, so equal calls share one
    // variable and can cancel.
    const Form f = form(trig("sen", angle));
    EXPECT_EQ(f, (Form{Poly::symbol(scalar::trig_symbol("sen", angle)), Poly::one(), {}}));
    EXPECT_TRUE(f.numerator.terms.begin()->first.front().first.starts_with("trig:"));
  }

  EXPECT_EQ(form(common(false, {num(4), num(6)})), Form::constant(q(12)));
  EXPECT_EQ(form(common(true, {num(4), div(num(12), num(2))})), Form::constant(q(2)));
  refused(common(true, {num(4), x()}), "common_of_whole_numbers", "mmc and mdc are of whole numbers greater than zero.");
  EXPECT_EQ(Form::from_expr(common(true, {num(4), num(1, 2)}), b).error().code,
            scalar::whole_numbers_only().code);

  EXPECT_EQ(form(Expr::Factorial{num(4)}), Form::constant(q(24)));
  EXPECT_EQ(form(Expr::Factorial{num(0)}), Form::constant(q(1)));
  refused(Expr::Factorial{x()}, "count_of_whole_numbers", "n! is counted of a whole number.");
  EXPECT_EQ(Form::from_expr(Expr::Factorial{num(-1)}, b).error().code, "count_of_whole_numbers");

  // The three kinds for 5 and 2: 10 choices without order, 5·4 = 20 with order, and 5² = 25 when
  // repetition is allowed.
  EXPECT_EQ(form(Expr::Count{"comb", num(5), num(2)}), Form::constant(q(10)));
  EXPECT_EQ(form(Expr::Count{"arr", num(5), num(2)}), Form::constant(q(20)));
  EXPECT_EQ(form(Expr::Count{"arr_rep", num(5), num(2)}), Form::constant(q(25)));
  // The symbol is tried in either place, since both numbers must be known before anything is
  // counted.
  refused(Expr::Count{"comb", x(), num(2)}, "count_of_whole_numbers", "ⁿCₖ and ⁿAₖ are counted of whole numbers.");
  refused(Expr::Count{"comb", num(5), y()}, "count_of_whole_numbers", "ⁿCₖ and ⁿAₖ are counted of whole numbers.");
}

}  // namespace
}  // namespace lumaro::algebra::polynomial
