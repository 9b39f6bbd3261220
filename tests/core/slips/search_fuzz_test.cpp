// The candidate search is total over lines of every form: 3,000 generated
// lines (expressions, equations, inequalities, joined lines, definitions; huge
// and tiny numbers, extreme exponents, foreign letters, quotients and angles)
// go through candidates_in, and every answer keeps the promised order and caps
// and never hands back the start line as a wrong line. Drawn curves of random
// parabolas go through the curve rule. The sanitizers watch for faults.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/slips/build.hpp"
#include "core/slips/candidates.hpp"
#include "core/slips/canon.hpp"
#include "core/slips/written_line.hpp"
#include "tests/core/slips/support.hpp"

namespace lumaro::slips {
namespace {

using namespace testing;

// Builds random lines from one 64-bit state. Each draw goes through below and moves that state on,
// so a line depends on the seed and on how many draws came before it: adding, dropping or
// reordering a draw changes the lines that follow. Operands of a plain call may be evaluated in
// any order, so a seed fixes the lines for one compiler and not across compilers.
class Lines {
 public:
  // The seed must not be zero: shifts and xors keep a zero state at zero, and each draw would then
  // return 0.
  explicit Lines(std::uint64_t seed) : state_(seed) {}

  // Returns a number from 0 to n - 1; n must not be zero, since it is the divisor. Three
  // xor-shifts advance the state, and the multiplication scrambles only the returned value, not
  // the stored state. The unsigned product wraps modulo 2^64, which is well defined.
  std::size_t below(std::size_t n) {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<std::size_t>((state_ * 2685821657736338717ULL) % n);
  }

  // A random tree at most depth levels above its leaves. Each recursive call, direct or through
  // list, passes depth - 1, so the recursion ends. Of the twelve draws three give a sum, two a
  // product, two a power, and 10 and 11 fall through to a leaf, so that shallow trees occur too.
  Expr any(int depth) {
    if (depth <= 0) return leaf();
    switch (below(12)) {
      case 0:
        return neg(any(depth - 1));
      case 1:
      case 2:
      case 3:
        return Expr::Add{list(depth)};
      case 4:
      case 5:
        return Expr::Multiply{list(depth)};
      case 6:
        return div(any(depth - 1), any(depth - 1));
      case 7:
      case 8: {
        // Exponent 2 is listed twice and so comes up in two of seven draws; the last entry is the
        // largest 32-bit signed value, so code that adds to or multiplies an exponent meets its
        // limit here.
        static const std::int32_t kExponents[] = {2, 2, 3, 0, -1, 1024, 2147483647};
        return pow(any(depth - 1), kExponents[below(std::size(kExponents))]);
      }
      case 9: {
        static const char* kNames[] = {"sen", "cos", "tg"};
        static const long kAngles[] = {30, 60, 45, 90};
        // Half the angles are whole numbers from the table, the other half a Greek symbol with no
        // number to look up.
        return Expr::Trig{kNames[below(3)], below(2) == 0 ? num(kAngles[below(4)]) : sym("s:α")};
      }
      default:
        return leaf();
    }
  }

  // Draws 4 to 7 reach the default, so about half of the lines are relations, three in five of
  // them equations. Draw 3 puts a lone symbol on the left.
  ScalarItem line() {
    static const char* kOperators[] = {"eq", "eq", "eq", "lt", "ge"};
    switch (below(8)) {
      case 0:
        return expr_item(any(4));
      case 1:
        // The second part is about x or y, so joined lines speak of one letter or of two.
        return ScalarItem::Joined{below(2) == 0 ? "and" : "or",
                                  {{"eq", x(), leaf()}, {"eq", below(2) == 0 ? y() : x(), leaf()}}};
      case 2:
        return ScalarItem::FunctionDefinition{"s:f", "s:x", any(3)};
      case 3:
        return eq(below(2) == 0 ? y() : sym("s:U"), any(3));
      default:
        return rel(kOperators[below(5)], any(4), any(3));
    }
  }

 private:
  // Zero to four entries, handed directly to Expr::Add or Expr::Multiply, so sums and products
  // with no term or a single term reach the search as well.
  std::vector<Expr> list(int depth) {
    std::vector<Expr> out;
    const std::size_t n = below(5);
    for (std::size_t i = 0; i < n; ++i) out.push_back(any(depth - 1));
    return out;
  }

  Expr leaf() {
    switch (below(10)) {
      case 0:
      case 1:
        return x();
      case 2:
        return y();
      case 3: {
        // A whole number between 2^255 - 999 and 2^255, with either sign. The value() call needs
        // bounded to accept it, so a larger shift has to stay within what bounded allows.
        const mpz_class big = (mpz_class(1) << 255) - below(1000);
        return Expr::Rational{Rational::bounded(mpq_class(below(2) == 0 ? big : mpz_class(-big))).value()};
      }
      case 4:
        // Numerator -3 to 3 over denominator 1 to 4, so zero, negative numbers and pairs with a
        // common factor such as 2 and 4 are drawn; the denominator is never zero.
        return num(static_cast<long>(below(7)) - 3, static_cast<long>(below(4)) + 1);
      default:
        return num(static_cast<long>(below(2100)));
    }
  }

  std::uint64_t state_;
};

TEST(SlipSearchFuzz, ThreeThousandLinesKeepOrderCapsAndDifferFromTheStart) {
  Lines lines(0x5eed'51b5'0002ULL);
  const notation::Notation& pt = notation::Notation::portuguese();
  std::size_t made = 0;
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(i);
    const ScalarItem start = lines.line();
    // One line in four is searched with an empty letter, to run the rules without an unknown.
    const std::string_view letter = lines.below(4) == 0 ? std::string_view() : std::string_view("s:x");
    const std::vector<Candidate> all = candidates_in(start, letter, pt);
    ASSERT_LE(all.size(), kCandidatesInAll);
    std::map<Slip, std::size_t> counts;
    for (std::size_t k = 0; k < all.size(); ++k) {
      if (k > 0) {
        // Equal neighbours are allowed, so several candidates of one kind may follow each other,
        // but kinds may not go back in enum order.
        ASSERT_LE(all[k - 1].slip, all[k].slip);
      }
      // Only kinds from kFirstCappedKind onwards are held to the cap per kind; earlier kinds may
      // exceed it and are bounded by the total alone.
      if (++counts[all[k].slip] > kCandidatesPerKind) {
        ASSERT_LT(all[k].slip, kFirstCappedKind);
      }
      // The start is flattened first, because a wrong line differing from it only in nesting would
      // otherwise pass as different. The two discarded calls further down are run just to see that
      // they finish on each candidate.
      EXPECT_NE(shape(all[k].wrong), shape(flat_item(start)));
      EXPECT_FALSE(all[k].text.empty());
      (void)all[k].values_json();
      (void)put_right(all[k].wrong, all[k]);
    }
    made += all.size();
  }
  // Without this floor the loop would also pass if each search came back empty.
  EXPECT_GT(made, 1000u);  // the generator reaches the rules
}

TEST(SlipSearchFuzz, DrawnCurvesOfRandomParabolas) {
  Lines lines(0x5eed'51b5'0003ULL);
  for (int i = 0; i < 2000; ++i) {
    SCOPED_TRACE(i);
    // Whole coefficients from -4 to 4; the leading one may be 0, so straight lines and constants
    // are tried too.
    auto coefficient = [&] { return rat(static_cast<std::int64_t>(lines.below(9)) - 4); };
    const drawing::Quadratic asked{coefficient(), coefficient(), coefficient()};
    std::vector<drawing::GridPoint> points;
    const std::size_t n = lines.below(5);
    for (std::size_t k = 0; k < n; ++k) {
      const std::int64_t px = static_cast<std::int64_t>(lines.below(9)) - 4;
      // Points on the asked parabola, or anywhere.
      std::optional<Rational> on = drawing::quadratic_at(asked, rat(px));
      // Coefficients and px are whole, so the value is whole and its numerator is all of it. Its
      // size is at most 4·16 + 4·4 + 4 = 84, well within stoll. Without a value the point falls
      // back to a height from -20 to 20.
      const std::int64_t py = lines.below(2) == 0 && on ? std::stoll(on->numerator())
                                                        : static_cast<std::int64_t>(lines.below(41)) - 20;
      points.push_back({px, py});
    }
    const std::optional<std::pair<Slip, Named>> found = curve_slip(asked, points);
    if (!found) continue;
    EXPECT_TRUE(found->first == Slip::parabola_upside_down || found->first == Slip::vertex_sign);
    // A drawing named as a slip never lies wholly on the asked parabola.
    bool all_on = true;
    // all_on starts true, so a slip named for an empty drawing would fail the check below; a point
    // whose value can't be computed counts as off the curve.
    for (const drawing::GridPoint& p : points) {
      std::optional<Rational> y_at = drawing::quadratic_at(asked, rat(p[0]));
      all_on = all_on && y_at && *y_at == rat(p[1]);
    }
    EXPECT_FALSE(all_on);
  }
}

}  // namespace
}  // namespace lumaro::slips
