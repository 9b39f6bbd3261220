/*
 * Checks expression::compare, which orders two exact expressions or answers undecided when it
 * cannot show an order. Hand-written pairs pin single rules, a second test pins depth, enclosure
 * and work limits, and a table of 10,000 generated pairs checks decisions against known signs. For
 * the table, Reader turns prefix text into trees, and check_pair compares them as written and
 * again after evaluation, counting results in a Tally. Undecided is a successful answer and is
 * kept apart from an error, which means that a limit or a cancellation stopped the work.
 */
#include "core/functions/compare.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/functions/evaluate.hpp"
#include "tests/core/functions/trees.hpp"
#include "tests/support/cases.hpp"

namespace lumaro::functions::testing::compare_cases {
namespace {

using expression::Order;

// Builds the tree for the root without evaluating it, so compare sees sqrt 2 and not a simplified
// value.
Expr root(std::string_view n) { return elementary("sqrt", num(n)); }
// Nests n negations around e. The depth grows by one per step while the value at most changes
// sign, which makes this a probe for the depth limit.
Expr negations(int n, Expr e) {
  for (int i = 0; i < n; ++i) e = neg(std::move(e));
  return e;
}

const char* name_of(Order o) {
  switch (o) {
    case Order::less: return "less";
    case Order::equal: return "equal";
    case Order::greater: return "greater";
    case Order::undecided: return "undecided";
  }
  // Reached when the value matches none of the enumerators above, so that a failure message can
  // still be printed.
  return "?";
}

// One expected answer, where wanted is the order of a relative to b. The name appears in failure
// messages.
struct Pair {
  std::string name;
  Expr a;
  Expr b;
  Order wanted;
};

TEST(FunctionCompare, DecidesOnlyWhatItCanShow) {
  // Identical trees are equal even when undefined, as 1/0 is here. Otherwise overlapping
  // enclosures cannot prove equality, so sqrt 2 * sqrt 2 against 2 stays undecided although the
  // values agree. Separation does decide: 355/113 is about 3.1415929, just above pi, and 333/106
  // is about 3.1415094, just below it. The 50-decimal cut of e stays undecided, while the
  // 49-decimal cut is already far enough below.
  const std::vector<Pair> rows = {
      {"equal symbols", sym("x"), sym("x"), Order::equal},
      {"equal undefined quotients", div(num("1"), num("0")), div(num("1"), num("0")), Order::equal},
      {"pi against 0", pi(), num("0"), Order::greater},
      {"0 against e", num("0"), Expr::E{}, Order::less},
      {"-pi against 0", neg(pi()), num("0"), Order::less},
      {"log 1/2 against 0", elementary("log", num("1", "2")), num("0"), Order::less},
      {"exp -5 against 0", elementary("exp", num("-5")), num("0"), Order::greater},
      {"2pi against pi", mul(num("2"), pi()), pi(), Order::greater},
      {"pi/2 against 0", div(pi(), num("2")), num("0"), Order::greater},
      {"-2 / -pi against 0", div(num("-2"), neg(pi())), num("0"), Order::greater},
      {"sqrt 2 * -3 against 0", mul(root("2"), num("-3")), num("0"), Order::less},
      {"sqrt 2 against sqrt 3", root("2"), root("3"), Order::less},
      {"acos 1/3 against acos 1/2", elementary("acos", num("1", "3")), elementary("acos", num("1", "2")),
       Order::greater},
      {"log x against log x + 1 (arguments undecided)", elementary("log", sym("x")),
       elementary("log", add(sym("x"), num("1"))), Order::undecided},
      {"sin 1 against sin 2", elementary("sin", num("1")), elementary("sin", num("2")), Order::undecided},
      {"pi against 355/113", pi(), num("355", "113"), Order::less},
      {"pi against 333/106", pi(), num("333", "106"), Order::greater},
      {"e against 2.71828182845904523536028747135266249775724709369995 (its 50-decimal cut)", Expr::E{},
       num("271828182845904523536028747135266249775724709369995", "100000000000000000000000000000000000000000000000000"),
       Order::undecided},
      {"e against its 49-decimal cut", Expr::E{},
       num("27182818284590452353602874713526624977572470936999", "10000000000000000000000000000000000000000000000000"),
       Order::greater},
      {"sqrt 2 + 1/10^30 against sqrt 2", add(root("2"), num("1", "1000000000000000000000000000000")), root("2"),
       Order::greater},
      {"sqrt 2 sqrt 2 against 2", mul(root("2"), root("2")), num("2"), Order::undecided},
      {"1 * sqrt 2 against sqrt 2", mul(num("1"), root("2")), root("2"), Order::equal},
      {"-1 * sqrt 2 against -sqrt 2", mul(num("-1"), root("2")), neg(root("2")), Order::equal},
      {"-(-1 * sqrt 3) + pi against sqrt 3 + pi", add(neg(mul(num("-1"), root("3"))), pi()), add(root("3"), pi()),
       Order::equal},
      {"-1 * sqrt 2 against sqrt 2", mul(num("-1"), root("2")), root("2"), Order::less},
      {"sqrt 0 against 0", root("0"), num("0"), Order::undecided},
      {"sqrt -1 against 0", root("-1"), num("0"), Order::undecided},
      {"1/x against 0", div(num("1"), sym("x")), num("0"), Order::undecided},
      {"measurement against 0", approx(q("1"), q("1", "10")), num("0"), Order::undecided},
      {"measurement against 5", approx(q("1"), q("1", "10")), num("5"), Order::undecided},
      {"1 / sqrt 0 against 0", div(num("1"), root("0")), num("0"), Order::undecided},
      {"1 / (sqrt 0 - 1) against 0", div(num("1"), add(root("0"), num("-1"))), num("0"), Order::less},
      {"(pi - 3)^2 against 1/49", ipow(add(pi(), num("-3")), 2), num("1", "49"), Order::less},
      {"(sqrt 2 - 1)^0 against 1/2", ipow(add(root("2"), num("-1")), 0), num("1", "2"), Order::greater},
      {"(pi - 4)^2 against 1/2 (even power of a negative)", ipow(add(pi(), num("-4")), 2), num("1", "2"),
       Order::greater},
      {"x^17 of an enclosed x", ipow(num("2"), 17), num("1"), Order::undecided},
      {"x^-1 of an enclosed x", ipow(num("2"), -1), num("1"), Order::undecided},
      {"pi^16 against 1", ipow(pi(), 16), num("1"), Order::greater},
      {"1/0 against 0", div(num("1"), num("0")), num("0"), Order::undecided},
      {"0/pi against 0", div(num("0"), pi()), num("0"), Order::equal},
      {"64 negations of 1 against 2", negations(64, num("1")), num("2"), Order::less},
  };
  for (const Pair& row : rows) {
    // A fresh budget for each row keeps the cost of one comparison from stopping a later one.
    algebra::Budget budget = algebra::Budget::default_();
    const auto got = expression::compare(row.a, row.b, budget);
    ASSERT_TRUE(got) << row.name << ": " << got.error().message;
    EXPECT_EQ(*got, row.wanted) << row.name << " gave " << name_of(*got);
  }
}

TEST(FunctionCompare, LimitsAndCosts) {
  // Gives the order's name on success and code plus message on an error, so an unexpected decision
  // shows up in the same string comparison.
  const auto failure = [](const Expr& a, const Expr& b) {
    algebra::Budget budget = algebra::Budget::default_();
    const auto got = expression::compare(a, b, budget);
    return got ? std::string(name_of(*got)) : std::string(got.error().code) + ": " + got.error().message;
  };
  // The first test decides 64 negations of 1 against 2. One more level must give an error, not
  // undecided.
  EXPECT_EQ(failure(negations(65, num("1")), num("2")),
            "computation_limit: Exact comparison reached its depth limit.");
  // The factor pi^16 alone can be compared with 1, as the first test shows. The product of two
  // such powers is what exceeds the enclosure limit.
  EXPECT_EQ(failure(mul(ipow(pi(), 16), ipow(pi(), 16)), num("1")),
            "computation_limit: Exact comparison reached its enclosure limit.");

  algebra::Budget budget = algebra::Budget::default_();
  ASSERT_TRUE(expression::compare(div(num("1"), num("0")), div(num("1"), num("0")), budget));
  // Equal trees are settled by the first comparison, so the cost is one unit and no enclosure is
  // built.
  EXPECT_EQ(budget.work, 1U);
  // sqrt 2 against 1: one compare, then one unit per enclosed node (3).
  ASSERT_TRUE(expression::compare(root("2"), num("1"), budget));
  // The budget carries over from the comparison above: 1 already spent, 1 for this compare and 3
  // for the nodes sqrt, 2 and 1 make 5.
  EXPECT_EQ(budget.work, 5U);
  // A spent or cancelled budget stops the first charge.
  algebra::Budget spent = algebra::Budget::default_();
  // Work starts at the limit, so the next unit charged must fail.
  spent.work = algebra::Budget::kWorkLimit;
  const auto out_of_work = expression::compare(pi(), num("1"), spent);
  ASSERT_FALSE(out_of_work);
  EXPECT_EQ(out_of_work.error().code, "computation_limit");
  algebra::Budget cancelled = algebra::Budget::default_();
  cancelled.cancel->store(true);
  // Cancellation is checked through evaluate, which takes the same budget type but reports a
  // different code from exhausted work.
  const auto stopped = expression::evaluate(elementary("sqrt", num("8")), {}, cancelled);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().code, "canceled");
  // pi's enclosure is the stored 50 decimals, normalised.
  const auto box = expression::compare_detail::enclosure(pi(), budget, 0);
  // Two things must hold before the bounds can be read: the call succeeded, and it produced an
  // enclosure.
  ASSERT_TRUE(box && *box);
  // The fiftieth decimal of pi is 0, so lowest terms cancel one factor of ten and the denominator
  // is 10^49, not 10^50.
  EXPECT_EQ((*box)->lower.get_str(), "31415926535897932384626433832795028841971693993751/"
                                     "10000000000000000000000000000000000000000000000000");
}

// An expression in the prefix text of compare_pairs.py.
struct Reader {
  // Recursive descent over one text with a single shared cursor, at. Each read consumes exactly
  // one expression, which is what lets operands follow one another.
  std::string_view text;
  std::size_t at = 0;

  // Skips leading spaces and stops before a space or parenthesis. In "(neg 2)" the second word is
  // "2", and the closing parenthesis is left for read.
  std::string_view word() {
    while (text[at] == ' ') ++at;
    const std::size_t start = at;
    while (at < text.size() && text[at] != ' ' && text[at] != ')' && text[at] != '(') ++at;
    return text.substr(start, at - start);
  }

  Expr read() {
    while (text[at] == ' ') ++at;
    // Without a parenthesis the word is a leaf: p is pi, e is the constant E, and the rest are
    // numbers. "-3/4" splits at the slash into numerator -3 and denominator 4.
    if (text[at] != '(') {
      const std::string_view w = word();
      if (w == "p") return pi();
      if (w == "e") return Expr::E{};
      const auto slash = w.find('/');
      return slash == std::string_view::npos ? num(w) : num(w.substr(0, slash), w.substr(slash + 1));
    }
    ++at;
    const std::string op(word());
    Expr out;
    if (op == "pow") {
      // The base must be read before the exponent because both move the cursor. The exponent is a
      // plain integer, so it is taken as a word and not as an expression: "(pow p 2)" gives pi
      // squared.
      Expr base = read();
      out = ipow(std::move(base), std::stoi(std::string(word())));
    } else if (op == "neg") {
      out = neg(read());
    } else if (op == "add" || op == "mul" || op == "div" || op == "rpow") {
      // The operands are read in separate statements. C++ does not fix the order in which function
      // arguments are evaluated, so two reads inside one call could swap left and right, which
      // would matter for div and rpow.
      Expr left = read();
      Expr right = read();
      if (op == "add") out = add(std::move(left), std::move(right));
      else if (op == "mul") out = mul(std::move(left), std::move(right));
      else if (op == "div") out = div(std::move(left), std::move(right));
      else out = Expr::PositiveRealPower{std::move(left), std::move(right)};
    } else {
      // An operator not matched above is passed on as the name of a one-argument elementary
      // function, such as sqrt.
      out = elementary(op, read());
    }
    while (text[at] == ' ') ++at;
    ++at;  // ')'
    return out;
  }
};

Expr read_expression(std::string_view text) { return Reader{text}.read(); }

// The counts undecided and failed never overlap, so asked minus both is the number of pairs for
// which compare gave an order.
struct Tally {
  std::size_t asked = 0;
  std::size_t undecided = 0;
  std::size_t failed = 0;
};

// Whether compare's answer on (a, b), when it decides, is the order `sign`.
void check_pair(const Expr& a, const Expr& b, int sign, const std::string& shown, Tally& tally) {
  ++tally.asked;
  algebra::Budget budget = algebra::Budget::default_();
  const auto got = expression::compare(a, b, budget);
  if (!got) {
    // Only the engine's limits may stop a comparison.
    EXPECT_EQ(got.error().code, "computation_limit") << shown;
    // A limit is counted and not treated as a wrong answer. Any other error code has already
    // failed the expectation above.
    ++tally.failed;
    return;
  }
  if (*got == Order::undecided) {
    ++tally.undecided;
    return;
  }
  // Maps the order to the table's signs: -1 when a is less than b, 0 when equal, 1 when greater.
  // Undecided has returned by now, so it cannot be mistaken for equal.
  const int decided = *got == Order::less ? -1 : *got == Order::greater ? 1 : 0;
  EXPECT_EQ(decided, sign) << shown << ": compare says " << name_of(*got);
}

// Prints the counts for a reader of the test log and asserts nothing. The thresholds are checked
// by the caller.
void report(const char* what, const Tally& tally) {
  std::printf("[ compare  ] %s: %zu pairs, %zu undecided (%.1f%%), %zu at a limit\n", what, tally.asked,
              tally.undecided, 100.0 * static_cast<double>(tally.undecided) / static_cast<double>(tally.asked),
              tally.failed);
}

// Generated pairs whose order mpmath settled at 200 digits
// (tests/core/functions/compare_pairs.py): every decision compare makes must
// agree, on the trees as written and on their exact values, so that a wrong
// sign rule, enclosure, elementary value or arithmetic rewrite shows here.
TEST(FunctionCompare, AgreesWithTwoHundredDigits) {
  const json::Value table = test::case_table("function_compare_pairs.json");
  // Fixing the size makes a shortened table fail here, since the later thresholds scale with it.
  ASSERT_EQ(table.size(), 10'000U);
  Tally written;
  Tally evaluated;
  for (const json::Value& row : table) {
    // A row holds the two expressions as text and then the sign of the first relative to the
    // second.
    const std::string a_text = row[0].get<std::string>();
    const std::string b_text = row[1].get<std::string>();
    const int sign = row[2].get<int>();
    const Expr a = read_expression(a_text);
    const Expr b = read_expression(b_text);
    const std::string shown = a_text + " vs " + b_text;
    check_pair(a, b, sign, shown, written);
    // Both evaluations draw on this one budget, while check_pair makes its own. Costly evaluation
    // therefore cannot cause a failed comparison.
    algebra::Budget budget = algebra::Budget::default_();
    const auto exact_a = expression::evaluate(a, {}, budget);
    const auto exact_b = expression::evaluate(b, {}, budget);
    // Every value in the table is defined, so evaluation may leave a pair
    // unevaluated (an undecided condition, a limit) but never call it
    // undefined, except for a real power whose base it cannot show positive.
    for (const auto* exact : {&exact_a, &exact_b}) {
      if (!*exact && exact->error().code == "undefined_expression") {
        EXPECT_EQ(exact->error().message, "Real exponentiation requires a positive base.") << shown;
      }
    }
    // Evaluation must preserve the value, so the same sign applies to the evaluated trees. Pairs
    // with a side that could not be evaluated are left out of this tally.
    if (exact_a && exact_b) check_pair(*exact_a, *exact_b, sign, shown + " (evaluated)", evaluated);
  }
  report("as written", written);
  report("evaluated", evaluated);
  // Sines, cosines, logarithms and real powers have no enclosure, so many
  // generated pairs stay undecided; the rest must be a real share of the table.
  EXPECT_GT(written.asked - written.undecided - written.failed, table.size() / 3);
  // This counts pairs where both sides evaluated, decided or not, and more than 5,000 are needed.
  EXPECT_GT(evaluated.asked, table.size() / 2);
}

}  // namespace
}  // namespace lumaro::functions::testing::compare_cases
