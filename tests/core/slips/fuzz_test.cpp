// Everything the slip finder's first half does is pure and total: 10,000
// generated expressions of every kind (huge and tiny numbers, extreme
// exponents, foreign letters, empty sums and products) go through the place
// walk and the spelling, and one in ten also through the canonical comparison,
// the written-line checks, the step names and the trigonometric equation
// rules; the sanitizers of the test build watch for faults.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/notation/notation.hpp"
#include "core/slips/canon.hpp"
#include "core/slips/places.hpp"
#include "core/slip_kinds/spell.hpp"
#include "core/slips/step_name.hpp"
#include "core/slips/trig.hpp"
#include "core/slips/written_line.hpp"
#include "tests/core/slips/support.hpp"

namespace lumaro::slips {
namespace {

using namespace testing;

// xorshift64*: a fixed sequence, so a failure is reproduced by its index.
class Random {
 public:
  // Needs a nonzero seed: shifts and xors of zero give zero, so a zero state would yield nothing
  // but zeros.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 2685821657736338717ULL;
  }
  // Gives 0 to n-1; n must not be zero, since it is the divisor.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t state_;
};

// Draws from a generator that the test owns and draws from as well. One sequence feeds both, so
// adding or removing a draw in either place changes the later expressions, and with them what a
// given index stands for.
class Trees {
 public:
  explicit Trees(Random& random) : r_(random) {}

  // Two limits end the recursion: depth bounds the nesting, and budget_ bounds how often the
  // switch is reached in the whole tree. Operands share the budget, so one greedy operand can
  // leave the others with plain leaves.
  Expr any(int depth) {
    if (depth <= 0 || budget_ <= 0) return leaf();
    --budget_;
    switch (r_.below(20)) {
      case 0:
      case 1:
        return leaf();
      case 2:
        return neg(any(depth - 1));
      case 3:
      case 4:
        return Expr::Add{list(depth)};
      case 5:
      case 6:
        return Expr::Multiply{list(depth)};
      case 7:
      case 8:
        return div(any(depth - 1), any(depth - 1));
      case 9:
      case 10:
        return pow(any(depth - 1), exponent());
      case 11:
        return Expr::Call{"s:f", any(depth - 1)};
      case 12:
        return sqrt(any(depth - 1));
      case 13:
        return Expr::Common{r_.below(2) == 0, list(depth)};
      case 14:
        return Expr::Absolute{any(depth - 1)};
      case 15: {
        static const char* kNames[] = {"sen", "cos", "tg", "sec"};
        return Expr::Trig{kNames[r_.below(4)], r_.below(2) == 0 ? angle() : any(depth - 1)};
      }
      case 16:
        return Expr::Real{"ln", any(depth - 1)};
      case 17: {
        static const char* kBy[] = {"", "s:x", "s:t"};
        std::optional<json::Box<Expr>> at;
        if (r_.below(2) == 0) at = json::Box<Expr>(leaf());
        return Expr::Derivative{any(depth - 1), kBy[r_.below(3)], static_cast<std::uint8_t>(r_.below(5)), at};
      }
      case 18:
        // Both arms are wrapped in Expr because the conditional operator needs a common type, and
        // Power and NthRoot are different ones. Root indices run from 0 to 69, so the degenerate 0
        // and 1 can occur too.
        return r_.below(2) == 0 ? Expr(Expr::Power{any(depth - 1), any(depth - 1)})
                                : Expr(Expr::NthRoot{static_cast<std::uint32_t>(r_.below(70)), any(depth - 1)});
      default:
        return r_.below(2) == 0 ? Expr(Expr::Factorial{any(depth - 1)})
                                : Expr(Expr::Count{r_.below(2) == 0 ? "comb" : "arr", any(depth - 1), any(depth - 1)});
    }
  }

  // Must come before each tree: budget_ starts at 0 and any() uses it up, and with nothing left
  // any() returns a single leaf.
  void reset(int budget) { budget_ = budget; }

 private:
  std::vector<Expr> list(int depth) {
    std::vector<Expr> out;
    const std::size_t n = r_.below(5);  // empty and one-member lists too
    for (std::size_t i = 0; i < n; ++i) out.push_back(any(depth - 1));
    return out;
  }

  std::int32_t exponent() {
    // 2 is listed twice and so is twice as likely as any other entry. The last entry is the
    // smallest 32-bit value, written as a subtraction because 2147483648 does not fit a 32-bit int
    // before the minus is applied.
    static const std::int32_t kExponents[] = {2, 2, 3, 0, 1, -1, -2, 5, 1024, 65536, 2147483647, -2147483647 - 1};
    return kExponents[r_.below(std::size(kExponents))];
  }

  Expr angle() {
    static const long kAngles[] = {30, 60, 45, 90, 0, -30, 180};
    return num(kAngles[r_.below(std::size(kAngles))]);
  }

  // Ends a branch without touching the budget. Three of the nine draws land in the default, a
  // whole number from 0 to 4099.
  Expr leaf() {
    switch (r_.below(9)) {
      case 0:
        return x();
      case 1:
        return y();
      case 2:
        return sym(r_.below(2) == 0 ? "s:α" : "bare");
      case 3:
        return Expr::Constant{r_.below(2) == 0 ? "pi" : "e"};
      case 4: {
        // 2^255 less 0 to 999, with either sign. Taking value() relies on Rational::bounded
        // accepting numbers of this size.
        const mpz_class big = (mpz_class(1) << 255) - r_.below(1000);
        return Expr::Rational{Rational::bounded(mpq_class(r_.below(2) == 0 ? big : mpz_class(-big))).value()};
      }
      case 5:
        // Numerator from -3 to 3 and denominator from 1 to 4: the value zero can be drawn, a zero
        // denominator cannot.
        return num(static_cast<long>(r_.below(7)) - 3, static_cast<long>(r_.below(4)) + 1);
      default:
        return num(static_cast<long>(r_.below(4100)));
    }
  }

  Random& r_;
  int budget_ = 0;
};

TEST(SlipFuzz, TenThousandExpressionsThroughTheWalkAndTheSpelling) {
  Random random(0x5eed'51b5'0001ULL);
  Trees trees(random);
  const notation::Notation& pt = notation::Notation::portuguese();
  std::size_t hits = 0;
  for (int i = 0; i < 10000; ++i) {
    SCOPED_TRACE(i);
    trees.reset(12);
    const Expr e = trees.any(5);
    trees.reset(4);
    const Expr other = trees.any(3);
    // About one round in four passes an empty letter, so the walk and the step names must also
    // cope with having no unknown.
    const std::string_view letter = random.below(4) == 0 ? std::string_view() : std::string_view("s:x");

    std::vector<Local> found;
    places(e, letter, pt, found);
    for (const Local& l : found) {
      // back() on an empty list is undefined, so this has to stop the test before the last value
      // is read.
      ASSERT_FALSE(l.values.empty());
      EXPECT_EQ(l.values.back().first, "place");
      EXPECT_LT(static_cast<std::size_t>(l.slip), kSlipKinds);
      // The hit read back into a line: putting it right never fails loudly.
      Candidate c;
      c.wrong = expr_item(l.wrong);
      c.right = expr_item(l.right);
      c.values = l.values;
      c.parts = l.parts;
      c.slip = l.slip;
      c.text = written(l.right);
      (void)c.values_json();
      (void)put_right(c.wrong, c);
      (void)written_as(c, c.wrong);
    }
    hits += found.size();

    (void)spell(e, static_cast<std::uint8_t>(random.below(6)));
    const ScalarItem line = eq(e, other);
    (void)written_item(line);

    // The heavier readers on every tenth expression keep the test quick under
    // the sanitizers.
    if (i % 10 != 0) continue;
    (void)written_item(ScalarItem::Joined{random.below(2) == 0 ? "and" : "or", {{"ne", e, other}, {"le", other, e}}});
    (void)written_item(ScalarItem::FunctionDefinition{"s:f", "s:x", e});

    // canon must settle in one pass: applied to its own result, it may not change the shape again.
    const Expr c = canon(e);
    EXPECT_EQ(shape(canon(c)), shape(c));
    EXPECT_TRUE(alike(line, line));
    // Flattening one side must not turn the line into a different one for the comparison.
    EXPECT_TRUE(alike(line, eq(flat(e), other)));
    (void)alike(expr_item(e), expr_item(other));
    (void)step_name(expr_item(e), expr_item(other), letter);
    (void)step_name(line, eq(e, c), letter);
    (void)of_the_second_degree(line, letter);
    (void)swap_in(e, {other}, {c});
    (void)swap_in(e, {}, {});
    (void)trig::equation(e, other);
    (void)trig::equation(Expr::Trig{"sen", x()}, e);
  }
  // Were the generated trees to miss the rules, the checks inside the loop over found would pass
  // without running; this floor on the total makes that fail.
  EXPECT_GT(hits, 500u);  // the generator reaches the rules
}

}  // namespace
}  // namespace lumaro::slips
