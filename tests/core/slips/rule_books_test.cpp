// Where the place walk meets the rule books: the books' hits at one place come
// in the order basic, pre-algebra, later course, and hits found deep in a line
// come back rebuilt into the whole line.
#include "core/slips/rule_books.hpp"

#include <gtest/gtest.h>

#include "core/slips/places.hpp"
#include "tests/core/slips/books_support.hpp"

namespace lumaro::slips {
namespace {

using namespace testing;

std::vector<Slip> kinds(const std::vector<Local>& hits) {
  std::vector<Slip> out;
  for (const Local& l : hits) out.push_back(l.slip);
  return out;
}

TEST(RuleBooks, BooksRunInOrderAtOnePlace) {
  std::vector<Local> out;
  rule_books(add(num(4), neg(num(6))), "s:x", pt(), out);
  EXPECT_EQ(kinds(out), (std::vector<Slip>{Slip::difference_reversed, Slip::common_factor_left, Slip::common_factor_left}));

  out.clear();
  rule_books(mul(frac(1, 2), frac(3, 2)), "s:x", pt(), out);
  EXPECT_EQ(kinds(out), (std::vector<Slip>{Slip::denominator_kept}));
}

TEST(RuleBooks, HitsDeepInALineComeBackWhole) {
  // 1 + 3(x+2): the bracket rule at the product, rebuilt into the sum.
  std::vector<Local> out;
  places(add(num(1), mul(num(3), add(x(), num(2)))), "s:x", pt(), out);
  std::vector<const Local*> brackets;
  for (const Local& l : out)
    if (l.slip == Slip::term_not_multiplied) brackets.push_back(&l);
  ASSERT_EQ(brackets.size(), 2u);
  EXPECT_EQ(shape(brackets[0]->wrong), shape(add(num(1), x(), num(6))));
  EXPECT_EQ(shape(brackets[0]->right), shape(add(num(1), t(3, 1), num(6))));
  EXPECT_EQ(brackets[0]->values.back().second, "3(x+2)");
}

}  // namespace
}  // namespace lumaro::slips
