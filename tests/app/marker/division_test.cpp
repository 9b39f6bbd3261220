// Division slips: the remainder left out and the zero digit dropped from the
// quotient, named with their values and the right line, and the division
// written on a line.
#include <gtest/gtest.h>

#include "app/marker/division.hpp"

namespace lumaro::service::marker {
namespace division_test {
namespace {

// An exact number from its two parts, so r("5", "2") is 2,5. The value is taken unchecked: the
// parts must make a valid fraction.
Rational r(std::string numerator, std::string denominator = "1") {
  return Rational::make(numerator, denominator).value();
}

TEST(DivisionSlip, NamesTheSlipBehindAWrongDivision) {
  struct Case {
    // The quotient and remainder are those the learner wrote, not the right ones.
    std::string dividend, divisor, quotient, remainder;
    std::optional<json::Value> slip;
  };
  // In 1015 : 5, 10 gives 2 and the 1 brought down is smaller than 5, so a 0 belongs in the
  // quotient. `before` and `small` hold that 10 and 1, and dropping the 0 turns 203 into 23. In
  // 4020 : 4 both zeros of 1005 are dropped, and only the first place is told: 4, then 0. A
  // divisor of 0 names no slip.
  const std::vector<Case> table = {
      {"17", "5", "3", "0",
       json::Value{{"kind", "remainder-dropped"},
                   {"values", {{"dividend", "17"}, {"divisor", "5"}, {"quotient", "3"}, {"remainder", "2"}}},
                   {"right", "3, resto 2"}}},
      {"15", "5", "3", "0", std::nullopt},  // the division leaves nothing
      {"17", "5", "3", "2", std::nullopt},  // right
      {"17", "5", "4", "0", std::nullopt},  // another quotient
      {"1015", "5", "23", "0",
       json::Value{{"kind", "quotient-zero"},
                   {"values",
                    {{"dividend", "1015"}, {"divisor", "5"}, {"quotient", "203"}, {"written", "23"},
                     {"remainder", "0"}, {"before", "10"}, {"small", "1"}}},
                   {"right", "203"}}},
      {"1017", "5", "23", "2",
       json::Value{{"kind", "quotient-zero"},
                   {"values",
                    {{"dividend", "1017"}, {"divisor", "5"}, {"quotient", "203"}, {"written", "23"},
                     {"remainder", "2"}, {"before", "10"}, {"small", "1"}}},
                   {"right", "203, resto 2"}}},
      {"4020", "4", "15", "0",
       json::Value{{"kind", "quotient-zero"},
                   {"values",
                    {{"dividend", "4020"}, {"divisor", "4"}, {"quotient", "1005"}, {"written", "15"},
                     {"remainder", "0"}, {"before", "4"}, {"small", "0"}}},
                   {"right", "1005"}}},
      {"17", "0", "3", "0", std::nullopt},
  };
  for (const Case& c : table)
    EXPECT_EQ(division_slip(r(c.dividend), r(c.divisor), r(c.quotient), r(c.remainder)), c.slip)
        << c.dividend << " : " << c.divisor << " = " << c.quotient << ", " << c.remainder;
  // Numbers that are not whole name no slip.
  EXPECT_EQ(division_slip(r("35", "2"), r("5"), r("3"), r("0")), std::nullopt);
  // One argument at a time is a fraction here, the divisor and then the remainder. With 5 and 0 in
  // their places, 17 : 5 = 3 would name the dropped remainder.
  EXPECT_EQ(division_slip(r("17"), r("5", "2"), r("3"), r("0")), std::nullopt);
  EXPECT_EQ(division_slip(r("17"), r("5"), r("3"), r("1", "2")), std::nullopt);
}

TEST(DivisionSlip, TheRightLineNamesTheRemainderOnlyWhenThereIsOne) {
  // One object serves all three calls, since each call replaces `right`. The remainder is taken as
  // text: "0" is left out, but "00" is written.
  json::Value slip = json::Value::object();
  remainder_slip(slip, "3", "0");
  EXPECT_EQ(slip["right"], "3");
  remainder_slip(slip, "3", "2");
  EXPECT_EQ(slip["right"], "3, resto 2");
  remainder_slip(slip, "", "00");
  EXPECT_EQ(slip["right"], ", resto 00");
}

TEST(DivisionSlip, TheDivisionWrittenOnALine) {
  const notation::Notation& pt = notation::Notation::portuguese();
  std::vector<LineIn> lines;
  // The numbers come back as written, 56 and 7, not divided to 8. The last text needs the
  // Portuguese row, where 2,5 is five halves.
  for (const char* text : {"56/7", "56 ÷ 7", "12 + 5", "8", "56/7 = 8", "2,5/5"}) lines.push_back(LineIn{text});
  EXPECT_EQ(division_at(lines, 0, pt), (std::optional<std::pair<Rational, Rational>>{{r("56"), r("7")}}));
  EXPECT_EQ(division_at(lines, 1, pt), (std::optional<std::pair<Rational, Rational>>{{r("56"), r("7")}}));
  EXPECT_EQ(division_at(lines, 2, pt), std::nullopt);  // an addition
  EXPECT_EQ(division_at(lines, 3, pt), std::nullopt);  // a single number
  EXPECT_EQ(division_at(lines, 4, pt), std::nullopt);  // a relation
  // Read as the marker reads the line: the decimal comma of the row.
  EXPECT_EQ(division_at(lines, 5, pt), (std::optional<std::pair<Rational, Rational>>{{r("5", "2"), r("5")}}));
  // A position past the last line gives no division instead of failing.
  EXPECT_EQ(division_at(lines, 9, pt), std::nullopt);
}

}  // namespace
}  // namespace division_test
}  // namespace lumaro::service::marker
