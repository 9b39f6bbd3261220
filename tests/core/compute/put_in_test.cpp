/*
 * Checks what can be done with the keys of a formula line: listing them, reading a value stated
 * for one, putting values in, and solving for the value that makes two lines equal, with exact
 * square roots tested apart. Most expected formulas go through latex(), so both sides of a
 * comparison are rendered LaTeX and do not depend on hand-written markup. A line that an operation
 * cannot treat gives nullopt, or a kind other than values from the solver, and no error text.
 */
#include "core/compute/put_in.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/interpret/interpret.hpp"

namespace lumaro::put_in {
namespace {

Key x() { return Key::symbol("x"); }
Key sen_x() { return Key::applied("sen", "x"); }

// A line that cannot be read records a non-fatal failure and gives an empty string, so the
// remaining cases of a table still run.
std::string latex(std::string_view line) {
  auto read = scalar::interpret(line, kPrefix);
  EXPECT_TRUE(read.has_value()) << line;
  return read ? read->item.latex() : std::string();
}

TEST(PutIn, KeysAreOrderedLettersFirst) {
  EXPECT_LT(Key::symbol("y"), Key::applied("cos", "a"));
  EXPECT_LT(Key::symbol("x"), Key::symbol("xy"));
  EXPECT_LT(Key::applied("cos", "x"), Key::applied("sen", "a"));
  // Keys come back in key order, not reading order: x is listed before sen x although it is
  // written last.
  EXPECT_EQ(keys("sen x + x"), (Keys{x(), sen_x()}));
  EXPECT_EQ(keys("2 + 3"), Keys{});
  // A definition gives no key list at all, which differs from 2 + 3, where the list exists and is
  // empty.
  EXPECT_EQ(keys("f(x) = x^2"), std::nullopt);
  EXPECT_EQ(keys("x + 1 = y"), (Keys{x(), Key::symbol("y")}));
  // Because the argument is 2x and not a lone letter, the application is no key here and the x
  // inside it is reported instead.
  EXPECT_EQ(keys("sen(2x)"), Keys{x()});
  EXPECT_EQ(symbol_alone("sen x"), sen_x());
  EXPECT_EQ(symbol_alone("2x"), std::nullopt);
  EXPECT_EQ(number_alone("0.5"), latex("1/2"));
  EXPECT_EQ(number_alone("x + 1"), std::nullopt);
  // The key stores the name as typed, and the notation picks the printed one, so one key prints as
  // sen or sin.
  EXPECT_EQ(sen_x().latex_in(notation::Notation::portuguese()), "\\operatorname{sen} x");
  EXPECT_EQ(sen_x().latex_in(*notation::Notation::row("en")), "\\operatorname{sin} x");
  EXPECT_EQ(Key::applied("tg", "a").latex_in(*notation::Notation::row("en")), "\\operatorname{tan} a");
  EXPECT_EQ(x().latex_in(notation::Notation::portuguese()), "x");
}

TEST(PutIn, StatedValues) {
  struct Case {
    std::string line;
    std::optional<std::pair<Key, std::vector<std::string>>> said;
  };
  const std::string three = latex("3");
  // The value may stand on either side, ± gives the positive value first, and a list keeps its
  // written order. One entry that is not a number, or a missing one after a comma, rejects the
  // whole line.
  const std::vector<Case> cases = {
      {"x = 3", std::make_pair(x(), std::vector{three})},
      {"3 = x", std::make_pair(x(), std::vector{three})},
      {"sen x = 1/2", std::make_pair(sen_x(), std::vector{latex("1/2")})},
      {"x = ±3", std::make_pair(x(), std::vector{three, latex("-3")})},
      {"x = 2, 3", std::make_pair(x(), std::vector{latex("2"), three})},
      {"x = -1, 1/2, 3", std::make_pair(x(), std::vector{latex("-1"), latex("1/2"), three})},
      {"x = 2, y", std::nullopt},
      {"x = 2,", std::nullopt},
      {"f(2, 3) = 1", std::nullopt},
      {"x = y", std::nullopt},
      {"x = 2y", std::nullopt},
      {"x < 3", std::nullopt},
      {"2 = 2", std::nullopt},
      {"sen(2x) = 1", std::nullopt},
      {"x = ±y", std::nullopt},
      {"x = ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(values_said(c.line), c.said) << c.line;
  // The singular form needs exactly one value, so the two from ± give nothing.
  EXPECT_EQ(value_said("x = ±3"), std::nullopt);
}

TEST(PutIn, ValuesArePutIn) {
  // The parentheses matter: (-3)^2 is 9, while -3^2 would be -9.
  EXPECT_EQ(put_in("x^2", {{x(), "-3"}}), latex("(-3)^2"));
  // sen x is replaced as a whole, so the 5 given for x reaches the free x and not the argument of
  // sen.
  EXPECT_EQ(put_in("2 sen x + x = 1", {{sen_x(), "1/2"}, {x(), "5"}}), latex("2·(1/2) + 5 = 1"));
  // A key that the line does not hold gives nullopt, not the unchanged line.
  EXPECT_EQ(put_in("y + 1", {{x(), "2"}}), std::nullopt);
  EXPECT_EQ(put_in("x + 1", {{x(), "y"}}), std::nullopt);
  EXPECT_EQ(put_in("f(x) = x", {{x(), "1"}}), std::nullopt);
}

TEST(PutIn, ValueThatEquates) {
  using K = Equating::Kind;
  struct Case {
    std::string a;
    std::string b;
    Key key;
    K kind;
    std::vector<std::string> values;
  };
  // Roots are listed with the plus sign first, and a double root appears once. For x^2 + 2x = 1
  // the discriminant is 4 + 4 = 8, so x = (-2 ± 2√2)/2 = -1 ± √2. The kind none means the equation
  // was understood and has no real solution; absent covers lines the solver does not take, such as
  // a cubic, a second letter or a missing key.
  const std::vector<Case> cases = {
      {"2x + 1", "7", x(), K::values, {latex("3")}},
      {"x^2", "4", x(), K::values, {latex("2"), latex("-2")}},
      {"x^2", "2", x(), K::values, {latex("√2"), latex("-√2")}},
      {"x^2 + 2x", "1", x(), K::values, {latex("-1 + √2"), latex("-1 - √2")}},
      {"-x^2", "-4", x(), K::values, {latex("2"), latex("-2")}},
      {"x^2", "0", x(), K::values, {latex("0")}},
      {"x^2", "-1", x(), K::none, {}},
      {"x - x", "1", x(), K::none, {}},
      {"x^3", "1", x(), K::absent, {}},
      {"x + y", "1", x(), K::absent, {}},
      {"x", "y", x(), K::absent, {}},
      {"y", "1", x(), K::absent, {}},
      {"x = 1", "1", x(), K::absent, {}},
      {"2 sen x", "1", sen_x(), K::values, {latex("1/2")}},
  };
  for (const Case& c : cases) {
    const Equating e = value_that_equates(c.a, c.b, c.key);
    EXPECT_EQ(e.kind, c.kind) << c.a << " = " << c.b;
    EXPECT_EQ(e.values, c.values) << c.a << " = " << c.b;
  }
}

TEST(PutIn, ExactRoot) {
  auto r = [](std::string_view n, std::string_view d = "1") { return Rational::make(n, d).value(); };
  EXPECT_EQ(exact_root(r("9", "4")), r("3", "2"));
  EXPECT_EQ(exact_root(r("0")), r("0"));
  EXPECT_EQ(exact_root(r("2")), std::nullopt);
  EXPECT_EQ(exact_root(r("-4")), std::nullopt);
  // Exact for every size: (2^64)², and (2^63 + 1)² whose root a double misses.
  EXPECT_EQ(exact_root(r("340282366920938463463374607431768211456")), r("18446744073709551616"));
  EXPECT_EQ(exact_root(r("18446744073709551616")), r("4294967296"));
  EXPECT_EQ(exact_root(r("85070591730234615884290395931651604481")), r("9223372036854775809"));
  // One more than the square above. An approximate root would round to the same integer, so the
  // candidate has to be squared and compared exactly.
  EXPECT_EQ(exact_root(r("85070591730234615884290395931651604482")), std::nullopt);
  EXPECT_EQ(exact_root(r("1", "85070591730234615884290395931651604481")), r("1", "9223372036854775809"));
}

}  // namespace
}  // namespace lumaro::put_in
