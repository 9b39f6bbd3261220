// The three angle slips of periodic answers: a lost family, an undivided
// period and the angle of the paired exact value.
#include <gtest/gtest.h>

#include "core/lines/lines_periodic.hpp"
#include "core/interpret/interpret.hpp"
#include "tests/core/algebra/trees.hpp"

namespace lumaro::algebra::lines::periodic {
namespace lines_periodic_slips_test {
namespace {

using slips::Slip;

// A failed reading is reported but does not stop the test: the helper records the text and hands
// back a default ScalarItem, so the comparison that follows may fail as well.
ScalarItem line(std::string_view text) {
  auto reading = scalar::interpret(text, "s");
  EXPECT_TRUE(reading.has_value()) << text;
  return reading ? reading->item : ScalarItem{};
}

// One slip as texts: kind, wrong line, correct line and named values.
struct Seen {
  Slip slip;
  std::string slipped;
  std::string correct;
  // Named values in the order the slip produced them. The order counts, because tests compare the
  // whole list or pick entries by index.
  slips::Named values;

  // Compares the four fields with their own equality, so a reordered or differently spelled named
  // value makes two slips unequal.
  friend bool operator==(const Seen&, const Seen&) = default;
  // GoogleTest prints through this operator, so a failed comparison of slip lists shows readable
  // lines instead of raw bytes.
  friend std::ostream& operator<<(std::ostream& out, const Seen& s) {
    out << slips::id(s.slip) << " " << s.slipped << " / " << s.correct << " {";
    for (const auto& [name, value] : s.values) out << name << ": " << value << "; ";
    return out << "}";
  }
};

// Runs angle_slips for the unknown "s:x" and renders both lines of each slip to text, keeping
// their order. Each call takes a fresh budget, so work done for one line does not count against
// the next.
std::vector<Seen> seen(const ScalarItem& item) {
  Budget budget = Budget::default_();
  std::vector<Seen> out;
  for (const AngleSlip& s : angle_slips(item, "s:x", budget))
    out.push_back(Seen{s.slip, slips::written_item(s.slipped), slips::written_item(s.correct), s.values});
  return out;
}

// Correct path: 2x = π/6 + 2kπ or 5π/6 + 2kπ, halved to π/12 + kπ and 5π/12 + kπ. The swapped
// angle starts from π/3, whose sine is √3/2, and gives 2x = π/3 or 2π/3, hence x = π/6 or π/3. The
// undivided period halves the offsets but leaves 2kπ whole.
TEST(AngleSlips, AllThreeOfASineWithACoefficient) {
  const std::string place = "sen(2x)=1/2";
  const std::string correct = "x=π/12+kπ∨x=5π/12+kπ";
  const std::vector<Seen> want = {
      {Slip::solution_lost,
       "x=π/12+kπ",
       correct,
       {{"function", "sen"}, {"kept", "x=π/12+kπ"}, {"lost", "x=5π/12+kπ"}, {"place", place}}},
      {Slip::angle_swapped,
       "x=π/6+kπ∨x=π/3+kπ",
       correct,
       {{"function", "sen"}, {"value", "1/2"}, {"angle", "π/6"}, {"wrong", "π/3"}, {"other", "√3/2"}, {"place", place}}},
      {Slip::period_not_divided,
       "x=π/12+2kπ∨x=5π/12+2kπ",
       correct,
       {{"a", "2"}, {"period", "2kπ"}, {"divided", "kπ"}, {"place", place}}},
  };
  EXPECT_EQ(seen(line("sen(2x) = 1/2")), want);
}

// With coefficient 1 there is no period to divide, so the sine and cosine lines yield two slips
// each.
TEST(AngleSlips, PairedValuesKeepTheirSign) {
  auto sine = seen(line("sen(x) = -1/2"));
  ASSERT_EQ(sine.size(), 2u);
  EXPECT_EQ(sine[0].slip, Slip::solution_lost);
  EXPECT_EQ(sine[1].slip, Slip::angle_swapped);
  // The true angle is -π/6 and its partner is -π/3; the second family is π - (-π/3) = 4π/3. The
  // negative offset is written as it is, not moved into the first period.
  EXPECT_EQ(sine[1].slipped, "x=-π/3+2kπ∨x=4π/3+2kπ");
  EXPECT_EQ(sine[1].values[3], (std::pair<std::string_view, std::string>{"wrong", "-π/3"}));
  EXPECT_EQ(sine[1].values[4], (std::pair<std::string_view, std::string>{"other", "-√3/2"}));

  auto cosine = seen(line("cos(x) = 1/2"));
  ASSERT_EQ(cosine.size(), 2u);
  EXPECT_EQ(cosine[1].values[3], (std::pair<std::string_view, std::string>{"wrong", "π/6"}));

  // Tangent has a single family per period, so no solution can be lost. From 3x = π/3 + kπ comes x
  // = π/9 + kπ/3, while the swapped π/6 gives π/18.
  auto tangent = seen(line("tg(3x) = \\sqrt{3}"));
  const std::vector<Seen> want = {
      {Slip::angle_swapped,
       "x=π/18+kπ/3",
       "x=π/9+kπ/3",
       {{"function", "tg"}, {"value", "√3"}, {"angle", "π/3"}, {"wrong", "π/6"}, {"other", "√3/3"},
        {"place", "tg(3x)=√3"}}},
      {Slip::period_not_divided,
       "x=π/9+kπ",
       "x=π/9+kπ/3",
       {{"a", "3"}, {"period", "kπ"}, {"divided", "kπ/3"}, {"place", "tg(3x)=√3"}}},
  };
  EXPECT_EQ(tangent, want);
}

TEST(AngleSlips, TheCoefficientIsSpelledWithItsSign) {
  using namespace trees;
  // The relation is built as a tree, cos(-2x) = 1/2, to have a negative coefficient under the
  // function whatever the text reader would make of it.
  ScalarItem item = ScalarItem::Relation{"eq", Expr::Real{"cos", neg(mul(num(2), x()))}, num(1, 2)};
  auto found = seen(item);
  // back() on an empty vector is undefined behaviour, so the test must stop here if no slip was
  // found.
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.back().slip, Slip::period_not_divided);
  EXPECT_EQ(found.back().values[0], (std::pair<std::string_view, std::string>{"a", "-2"}));
}

// Lines without a trigonometric function can still show the period slip: 2x = π/3 + 2kπ needs both
// terms halved, and the slip halves just the offset.
TEST(AngleSlips, LinesSolvedForAMultipleOfTheUnknown) {
  const std::vector<Seen> radians = {{Slip::period_not_divided,
                                      "x=π/6+2kπ∨x=π/3+2kπ",
                                      "x=π/6+kπ∨x=π/3+kπ",
                                      {{"a", "2"},
                                       {"period", "2kπ"},
                                       {"divided", "kπ"},
                                       {"place", "2x=π/3+2k·π∨2x=2π/3+2k·π"}}}};
  EXPECT_EQ(seen(line("2x = \\pi/3 + 2k\\pi \\lor 2x = 2\\pi/3 + 2k\\pi")), radians);

  // No π is written, so the numbers are degrees: 60/2 = 30 and 360/2 = 180.
  const std::vector<Seen> degrees = {{Slip::period_not_divided,
                                      "x=30+360k",
                                      "x=30+180k",
                                      {{"a", "2"}, {"period", "360k"}, {"divided", "180k"}, {"place", "2x=60+360k"}}}};
  EXPECT_EQ(seen(line("2x = 60 + 360k")), degrees);
}

// The inputs cover a value whose two sine families coincide, unequal coefficients (2x and 3x),
// coefficient 1, a line with no parameter letter, an inequality, a value with no known angle and a
// bare expression.
TEST(AngleSlips, NoneWhereNoSlipApplies) {
  for (std::string_view text : {"sen(x) = 1", "2x = \\pi/3 + 2k\\pi \\lor 3x = \\pi + 2k\\pi", "x = \\pi/6 + 2k\\pi",
                                "2x = \\pi/3 + 2\\pi", "sen(x) < 1/2", "sen(x) = 1/3", "x + 1"})
    EXPECT_TRUE(seen(line(text)).empty()) << text;
}

}  // namespace
}  // namespace lines_periodic_slips_test
}  // namespace lumaro::algebra::lines::periodic
