/*
 * Covers the path of one line of working: reading it as an equation in x, writing it back as plain
 * text or TeX, and finding or replacing the numbers in its source. The writers take an optional
 * earlier line or expression, and numbers that differ from it are wrapped in a change mark.
 * Replacing a number uses the same zero-based count that the literal scan produces, so the two
 * must agree on what counts as a number.
 */
#include "core/working/lines.hpp"

#include <gtest/gtest.h>

#include "tests/core/working/build.hpp"

namespace lumaro::working::book {
namespace {

using namespace test;

TEST(WorkingLines, ReadsOnlyEquationsInX) {
  // An equation without x, such as 5=5, is still read, since a working can end in one.
  for (const char* good : {"2x+3=7", "5=5", "x/2+3=7", "\\frac{3}{4}x+12=2.5"}) EXPECT_TRUE(read(good)) << good;
  for (const char* bad : {"2y+3=7", "2X+3=7", "2x+3<7", "2x+3", "x=1 \\lor x=2", "garbage ="}) {
    EXPECT_FALSE(read(bad)) << bad;
  }
  // read_all fails as a whole on one bad line, while read_each keeps a place for each line, so the
  // good neighbours of 2y=6 survive at their own indexes.
  auto all = read_all({"2x=6", "2y=6", "x=3"});
  ASSERT_FALSE(all);
  EXPECT_EQ(all.error(), Refused::Unread);
  auto each = read_each({"2x=6", "2y=6", "x=3"});
  ASSERT_EQ(each.size(), 3U);
  EXPECT_TRUE(each[0] && !each[1] && each[2]);
}

TEST(WorkingLines, PlainTextAndTex) {
  struct Case {
    const char* source;
    const char* plain;
    const char* tex;
  };
  // The plain text gives back the source unchanged in these rows. TeX differs: a power gets
  // brackets around its base even when that base is a lone x.
  const Case cases[] = {
      {"2x+3=7", "2x+3=7", "2x + 3 = 7"},
      {"x-4=1", "x-4=1", "x - 4 = 1"},
      {"-3x=6", "-3x=6", "-3x = 6"},
      {"2(x+3)=10", "2(x+3)=10", "2\\left(x + 3\\right) = 10"},
      {"x/2+x/3=5", "x/2+x/3=5", "\\frac{x}{2} + \\frac{x}{3} = 5"},
      {"5-(x-1)=2", "5-(x-1)=2", "5 - \\left(x - 1\\right) = 2"},
      {"x^2=9", "x^2=9", "\\left(x\\right)^{2} = 9"},
  };
  for (const Case& c : cases) {
    auto line = read(c.source);
    ASSERT_TRUE(line) << c.source;
    EXPECT_EQ(text(*line), c.plain) << c.source;
    EXPECT_EQ(latex(*line), c.tex) << c.source;
  }
}

TEST(WorkingLines, ChangeMarks) {
  auto first = read("2x=6");
  auto second = read("x=3");
  ASSERT_TRUE(first && second);
  // The 3 is marked because 6 stood in that member before. Losing the coefficient 2 leaves no
  // number to mark beside x.
  EXPECT_EQ(latex(*second, &*first), "x = \\htmlClass{lv-mudou}{3}");
  auto a = read("x-3=1"), b = read("x-3=2"), c = read("x-5=1");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(latex(*b, &*a), "x - 3 = \\htmlClass{lv-mudou}{2}");
  // The mark holds the 3 alone and the minus stays outside it, so a change from 5 to 3 does not
  // look like a change of sign.
  EXPECT_EQ(latex(*a, &*c), "x - \\htmlClass{lv-mudou}{3} = 1");
  EXPECT_EQ(latex(*a, &*a), "x - 3 = 1");
}

TEST(WorkingLines, TexOfProductsAndNumbers) {
  EXPECT_EQ(tex(Mul({R(2), X()})), "2x");
  // Two digits side by side would read as 23, so a times sign is needed here, whereas 2x does
  // without one.
  EXPECT_EQ(tex(Mul({R(2), R(3)})), "2 \\times 3");
  EXPECT_EQ(tex(Mul({X(), R(2)})), "x \\times 2");
  EXPECT_EQ(tex(Mul({R(2), R(-3)})), "2 \\times \\left(-3\\right)");
  EXPECT_EQ(tex(Neg(Add({X(), R(1)}))), "-\\left(x + 1\\right)");
  EXPECT_EQ(rational_tex(Q(-3, 4)), "-\\frac{3}{4}");
  EXPECT_EQ(rational_tex(Q(12)), "12");
  // A changed factor is marked inside the product, and a digit after a marked
  // number still gets its times sign.
  Expr before = Mul({R(2), R(3)});
  EXPECT_EQ(tex(Mul({R(2), R(5)}), &before), "2 \\times \\htmlClass{lv-mudou}{5}");
  Expr one = Mul({R(2), X()});
  EXPECT_EQ(tex(Mul({R(4), X()}), &one), "\\htmlClass{lv-mudou}{4}x");
}

TEST(WorkingLines, NumberLiterals) {
  auto texts = [](std::string_view source) {
    std::vector<std::string> out;
    for (const auto& l : literals(source)) out.push_back(l.text);
    return out;
  };
  using V = std::vector<std::string>;
  // The 4 is left out because it is the denominator of \frac, as is a number after a slash. \dfrac
  // gets no such treatment below, so both of its numbers are listed.
  EXPECT_EQ(texts("\\frac{3}{4}x+12=2.5"), (V{"3", "12", "2.5"}));
  EXPECT_EQ(texts("x/2+3=7"), (V{"3", "7"}));
  EXPECT_EQ(texts("\\dfrac{3}{4}x=6"), (V{"3", "4", "6"}));
  EXPECT_EQ(texts("x^{2}=9"), (V{"2", "9"}));
  // A comma does not join digits, so 2,5 counts as two numbers; a point does join them.
  EXPECT_EQ(texts("2,5x=1"), (V{"2", "5", "1"}));
  EXPECT_EQ(texts("x / 2=4"), (V{"4"}));
  // A no-break space is white space; a byte that is not UTF-8 (a lone or
  // overlong one) is not, so the number after it is no denominator.
  EXPECT_EQ(texts("x /\xC2\xA0" "2=4"), (V{"4"}));
  EXPECT_EQ(texts("x /\xA0" "2=4"), (V{"2", "4"}));
  EXPECT_EQ(texts("x /\xC0\xA0" "2=4"), (V{"2", "4"}));
  EXPECT_EQ(texts("x /\x85" "2=4"), (V{"2", "4"}));
  auto places = literals("3x+12=7");
  ASSERT_EQ(places.size(), 3U);
  // Positions are byte offsets with the end excluded: in 3x+12=7 the 12 fills bytes 3 and 4.
  EXPECT_EQ(places[1], (NumberLiteral{3, 5, "12"}));
}

TEST(WorkingLines, PuttingANumberInPlace) {
  // A 1 put before x or before a bracket is not written, but a 1 standing as a term of its own
  // stays.
  EXPECT_EQ(with_number("3x+1=7", 0, 1), "x+1=7");
  EXPECT_EQ(with_number("3x+1=7", 1, 1), "3x+1=7");
  EXPECT_EQ(with_number("2(x+1)=8", 0, 1), "(x+1)=8");
  EXPECT_EQ(with_number("3x+1=7", 2, 40), "3x+1=40");
  // The line has numbers 0 to 2, so index 3 gives no result.
  EXPECT_FALSE(with_number("3x+1=7", 3, 5));
}

TEST(WorkingLines, SidesAndQuantity) {
  auto line = read("2x+3=x-1");
  ASSERT_TRUE(line);
  auto both = sides(*line);
  ASSERT_TRUE(both);
  EXPECT_EQ(both->first.terms.size(), 2U);
  auto q = quantity(Neg(Div(R(3), R(2))));
  // The minus outside the fraction is folded into the value, and the pair holds the plain text
  // first and the TeX second.
  EXPECT_EQ(q.first, "-3/2");
  EXPECT_EQ(q.second, "-\\frac{3}{2}");
}

}  // namespace
}  // namespace lumaro::working::book
