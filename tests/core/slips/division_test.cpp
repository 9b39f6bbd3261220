// Division slips: a zero dropped from a long-division quotient, a remainder
// forgotten.
#include "core/slips/division.hpp"

#include <gtest/gtest.h>

#include "core/notation/notation.hpp"
#include "core/slips/places.hpp"
#include "tests/core/slips/support.hpp"

namespace lumaro::slips {
namespace {

using namespace testing;

TEST(SlipDivision, HitsAtAPlace) {
  struct Case {
    const char* what;
    Expr place;
    std::vector<Hit> hits;
  };
  const Expr r1004 = add(num(1004), frac(1, 4));
  // The values shared by the three hits of 4017/4, where 4017=4·1004+1. The rows append their own
  // entries to them.
  const Named f4017{{"dividend", "4017"}, {"divisor", "4"}, {"quotient", "1004"}, {"remainder", "1"}};
  // Takes the base by value, so f4017 stays unchanged for the next row. The additions go at the
  // end, which keeps the named values in order.
  auto with = [](Named base, Named more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  };
  // In 2045/5, after 20 the next digit 4 is smaller than 5, so the quotient needs a 0 there;
  // without it 409 becomes 49. The two zeros of 1004 give 104 and 14, both still with the
  // remainder 1/4. No hit for a quotient below 1, a divisor of 1 or 0, a negative or fractional
  // number, or a letter.
  const Case cases[] = {
      {"2045/5", frac(2045, 5),
       {{Slip::quotient_zero, num(49), num(409),
         {{"dividend", "2045"}, {"divisor", "5"}, {"quotient", "409"}, {"remainder", "0"}, {"written", "49"},
          {"before", "20"}, {"small", "4"}, {"place", "2045/5"}}}}},
      {"17/5", frac(17, 5),
       {{Slip::remainder_dropped, num(3), add(num(3), frac(2, 5)),
         {{"dividend", "17"}, {"divisor", "5"}, {"quotient", "3"}, {"remainder", "2"}, {"place", "17/5"}}}}},
      {"4017/4", frac(4017, 4),
       {{Slip::quotient_zero, add(num(104), frac(1, 4)), r1004,
         with(f4017, {{"written", "104"}, {"before", "4"}, {"small", "0"}, {"place", "4017/4"}})},
        {Slip::quotient_zero, add(num(14), frac(1, 4)), r1004,
         with(f4017, {{"written", "14"}, {"before", "4"}, {"small", "0"}, {"place", "4017/4"}})},
        {Slip::remainder_dropped, num(1004), r1004, with(f4017, {{"place", "4017/4"}})}}},
      {"5/5", frac(5, 5), {}},
      {"3/5", frac(3, 5), {}},
      {"7/1", frac(7, 1), {}},
      {"7/0", frac(7, 0), {}},
      {"-8/2", div(num(-8), num(2)), {}},
      {"8/(-2)", div(num(8), num(-2)), {}},
      {"8/-(2)", div(num(8), neg(num(2))), {}},
      {"1.5/3", div(num(3, 2), num(3)), {}},
      {"x/3", div(x(), num(3)), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Local> got;
    division::here(c.place, got);
    expect_hits(got, c.hits);
    // A fatal failure in a helper ends only that helper. Returning here keeps the loop below from
    // indexing c.hits when the lists did not match.
    if (::testing::Test::HasFatalFailure()) return;
    for (std::size_t i = 0; i < got.size(); ++i) {
      // The division is the whole place here, so its parts equal the full wrong and right sides.
      EXPECT_EQ(shape(got[i].parts->first.at(0)), shape(c.hits[i].wrong));
      EXPECT_EQ(shape(got[i].parts->second.at(0)), shape(c.hits[i].right));
    }
  }
}

TEST(SlipDivision, QuotientsWithoutAZero) {
  auto texts = [](long q) {
    std::vector<std::string> out;
    for (const mpz_class& v : division::without_a_zero(mpz_class(q))) out.push_back(v.get_str());
    return out;
  };
  // Dropping one zero at a time comes first, left to right, then dropping all of them: 1020 gives
  // 120, 102, 12. Equal results appear once, so 1002 gives 102 a single time. The number 0 itself
  // yields nothing.
  EXPECT_EQ(texts(1020), (std::vector<std::string>{"120", "102", "12"}));
  EXPECT_EQ(texts(1002), (std::vector<std::string>{"102", "12"}));
  EXPECT_EQ(texts(1234), std::vector<std::string>{});
  EXPECT_EQ(texts(0), std::vector<std::string>{});
  EXPECT_EQ(texts(7), std::vector<std::string>{});
  EXPECT_EQ(texts(10), (std::vector<std::string>{"1"}));
  EXPECT_EQ(texts(409), (std::vector<std::string>{"49"}));
  // Whole numbers pass; a negative number, a fraction and a letter give nullopt.
  EXPECT_EQ(division::whole_of(num(12)), mpz_class(12));
  EXPECT_EQ(division::whole_of(num(-12)), std::nullopt);
  EXPECT_EQ(division::whole_of(num(1, 2)), std::nullopt);
  EXPECT_EQ(division::whole_of(x()), std::nullopt);
  // A remainder of zero adds no fraction, so the result is plain 3.
  EXPECT_EQ(shape(division::with_remainder(mpz_class(3), mpz_class(0), mpz_class(5))), shape(num(3)));
}

TEST(SlipDivision, ADivisionInsideALineComesBackWhole) {
  std::vector<Local> all;
  places(add(num(2), frac(2045, 5)), "", notation::Notation::portuguese(), all);
  std::vector<const Local*> found;
  // Filters by kind, so hits that other rules may add for this line do not disturb the count.
  for (const Local& l : all)
    if (l.slip == Slip::quotient_zero) found.push_back(&l);
  ASSERT_EQ(found.size(), 1u);
  // The wrong and right sides are rebuilt with the 2 still in front, while the "place" value keeps
  // naming just the division.
  EXPECT_EQ(shape(found[0]->wrong), shape(add(num(2), num(49))));
  EXPECT_EQ(shape(found[0]->right), shape(add(num(2), num(409))));
  EXPECT_EQ(found[0]->values.back(), (std::pair<std::string_view, std::string>{"place", "2045/5"}));
}

}  // namespace
}  // namespace lumaro::slips
