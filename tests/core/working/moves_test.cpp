/*
 * Runs a table of moves over school equations and compares the exact line each one writes. A row
 * is read into a line, the move is applied, and the result is checked as plain text and as TeX
 * marked against the starting line. A move that has nothing to do gives no line, which is a normal
 * outcome and not an error. The sign and swap moves are tested apart, because they must give a
 * line for each equation tried.
 */
#include "core/working/moves.hpp"

#include <gtest/gtest.h>

#include "core/working/lines.hpp"

namespace lumaro::working::book {
namespace {

// One row of the table. For example, clearing denominators in x/2+x/3=5 multiplies both members by
// 6 and must write 3x+2x=30, while (x+1)/2=x/4 is multiplied by 4 and keeps its bracket as
// 2(x+1)=x.
struct MoveCase {
  Kind kind;
  // Chooses how a term crosses over. For 2x+3=7, Transposed writes 2x=7-3, Collected writes 2x=4
  // and Balanced writes 2x+3-3=7-3. On UnknownsLeft the value 7 gives the same line as Balanced.
  // Rows for the other kinds pass 0.
  std::uint8_t payload;
  const char* line;
  const char* plain;  // "" when the move does not apply
  // Marks cover numbers that changed in a matching place. Going from 2x+3=7 to 2x=4 marks the 4,
  // while 2x=7-3 has no mark because the 7 is still there. This field must be empty together with
  // the plain text, since neither is compared for a move that does not apply.
  const char* tex;    // marked against the line the move started from
};

// Every move on school equations, with the exact line it writes.
const MoveCase kMoves[] = {
    {Kind::ClearDenominators, 0, "x/2+x/3=5", "3x+2x=30", "3x + 2x = \\htmlClass{lv-mudou}{30}"},
    {Kind::ClearDenominators, 0, "(x+1)/2=x/4", "2(x+1)=x", "2\\left(x + 1\\right) = x"},
    {Kind::ClearDenominators, 0, "x/2=3", "x=6", "x = \\htmlClass{lv-mudou}{6}"},
    {Kind::ClearDenominators, 0, "2x+1=5", "", ""},
    {Kind::Distribute, 0, "(x+1)(x-2)=3", "x^2-x-2=3", "\\left(x\\right)^{2} - x - 2 = 3"},
    {Kind::Distribute, 0, "2(x+1)(x+3)=0", "2(x^2+4x+3)=0", "2\\left(\\left(x\\right)^{2} + 4x + 3\\right) = 0"},
    {Kind::Distribute, 0, "2(x+3)=10", "", ""},
    {Kind::ExpandBrackets, 0, "2(x+3)=10", "2x+6=10", "2x + 6 = 10"},
    {Kind::ExpandBrackets, 0, "5-(x-1)=2", "5-x+1=2", "5 - x + 1 = 2"},
    {Kind::ExpandBrackets, 0, "2(x+1)=3(x-1)", "2x+2=3x-3", "2x + 2 = 3x - 3"},
    {Kind::ExpandBrackets, 0, "x(x+1)=2", "", ""},
    {Kind::CancelOnBoth, 0, "x^2+2x=x^2+5", "2x=5", "2x = 5"},
    {Kind::CancelOnBoth, 0, "3x^2+x=3x^2+1", "x=1", "x = 1"},
    {Kind::CancelOnBoth, 0, "x^2=x^2", "0=0", "0 = 0"},
    {Kind::CancelOnBoth, 0, "2x^2+x=x^2+1", "", ""},
    {Kind::CancelOnBoth, 0, "x+2=x+5", "", ""},
    {Kind::UnknownsLeft, Transposed, "3x+2=x+8", "3x-x+2=8", "3x - x + 2 = 8"},
    {Kind::UnknownsLeft, Collected, "3x+2=x+8", "2x+2=8", "\\htmlClass{lv-mudou}{2}x + 2 = 8"},
    {Kind::UnknownsLeft, Balanced, "3x+2=x+8", "3x+2-x=x+8-x", "3x + 2 - x = x + 8 - x"},
    {Kind::UnknownsLeft, 7, "3x+2=x+8", "3x+2-x=x+8-x", "3x + 2 - x = x + 8 - x"},
    {Kind::UnknownsLeft, Collected, "3x+2=3x+5", "0+2=5", "0 + 2 = 5"},
    {Kind::UnknownsLeft, Transposed, "2x+1=5", "", ""},
    {Kind::UnknownsLeft, Transposed, "3=2x", "", ""},
    {Kind::NumbersRight, Transposed, "2x+3=7", "2x=7-3", "2x = 7 - 3"},
    {Kind::NumbersRight, Collected, "2x+3=7", "2x=4", "2x = \\htmlClass{lv-mudou}{4}"},
    {Kind::NumbersRight, Balanced, "2x+3=7", "2x+3-3=7-3", "2x + 3 - 3 = 7 - 3"},
    {Kind::NumbersRight, Transposed, "2x+3=0", "2x=-3", "2x = -3"},
    {Kind::NumbersRight, Transposed, "2x+0=0", "2x=0", "2x = 0"},
    {Kind::NumbersRight, Transposed, "2x=7", "", ""},
    {Kind::NumbersRight, Transposed, "3+2=x", "", ""},
    {Kind::TransposeBoth, 0, "5x-4=2x+8", "5x-2x=8+4", "5x - 2x = 8 + \\htmlClass{lv-mudou}{4}"},
    {Kind::TransposeBoth, 0, "x+1=0", "x=-1", "x = -1"},
    {Kind::TransposeBoth, 0, "2x=6", "", ""},
    {Kind::TransposeMirror, 0, "2x+3=5x-6", "6+3=5x-2x", "6 + 3 = 5x - 2x"},
    {Kind::TransposeMirror, 0, "3=2x", "", ""},
    {Kind::TransposeMirror, 0, "3=4", "-4+3=0", "-4 + 3 = \\htmlClass{lv-mudou}{0}"},
    {Kind::SwapAndSigns, 0, "5=-x", "x=-5", "x = -5"},
    {Kind::CollectLike, 0, "3x+2-x=8", "2x+2=8", "2x + 2 = 8"},
    {Kind::CollectLike, 0, "2x-2x=4", "0=4", "0 = 4"},
    {Kind::CollectLike, 0, "x+x=4", "2x=4", "2x = 4"},
    {Kind::CollectLike, 0, "2x+3=7", "", ""},
    {Kind::CollectAndSigns, 0, "-2x-x=6", "3x=-6", "3x = -6"},
    {Kind::CollectAndSigns, 0, "2x+3=7", "", ""},
    {Kind::ChangeSigns, 0, "-x=-3", "x=3", "x = 3"},
    {Kind::DivideByCoefficient, 0, "4x=8", "x=2", "x = \\htmlClass{lv-mudou}{2}"},
    {Kind::DivideByCoefficient, 0, "3=2x", "x=3/2", "x = \\frac{3}{2}"},
    {Kind::DivideByCoefficient, 0, "-x=4", "x=-4", "x = -4"},
    {Kind::DivideByCoefficient, 0, "2x=0", "x=0", "x = 0"},
    {Kind::DivideByCoefficient, 0, "x/3=2", "x=6", "x = \\htmlClass{lv-mudou}{6}"},
    {Kind::DivideByCoefficient, 0, "0x=3", "", ""},
    {Kind::DivideByCoefficient, 0, "2x=x", "", ""},
    {Kind::DivideByCoefficient, 0, "x=5", "", ""},
    {Kind::SwapMembers, 0, "x=x", "x=x", "x = x"},
    {Kind::SwapMembers, 0, "7=2x+1", "2x+1=7", "2x + 1 = 7"},
};

TEST(WorkingMoves, EveryMoveOnSchoolEquations) {
  for (const MoveCase& c : kMoves) {
    // The payload is cast to int because a std::uint8_t streams as a character, which would make
    // the trace unreadable for small values.
    SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(c.kind) << " way " << int(c.payload) << " on "
                                    << c.line);
    auto line = read(c.line);
    ASSERT_TRUE(line);
    auto next = apply(*line, {c.kind, c.payload});
    // An empty text means the move must refuse. 0x=3 has no coefficient to divide by, 2x+1=5 has
    // no denominators to clear, and x+2=x+5 has no squared term to cancel.
    if (std::string_view(c.plain).empty()) {
      // The message is evaluated only when the expectation fails, which means a line is present,
      // so taking its text there does not read an empty result.
      EXPECT_FALSE(next) << text(*next);
      continue;
    }
    ASSERT_TRUE(next);
    EXPECT_EQ(text(*next), c.plain);
    // The starting line is passed as the earlier one, so this also fixes which numbers count as
    // changed.
    EXPECT_EQ(latex(*next, &*line), c.tex);
  }
}

TEST(WorkingMoves, SignMovesAlwaysGiveALine) {
  // The sources include lines that a sign or swap move leaves looking the same, such as x=x and
  // 0=0. Such a line must still come back as a result, because an empty result would mean that the
  // move does not apply.
  for (const char* source : {"x=x", "2x+3=7", "0=0", "-x=-3"}) {
    auto line = read(source);
    ASSERT_TRUE(line);
    for (Kind kind : {Kind::ChangeSigns, Kind::SwapAndSigns, Kind::SwapMembers}) {
      EXPECT_TRUE(apply(*line, {kind, 0})) << source;
    }
  }
  // Balanced moves add the same terms to both members, so the given line is
  // never changed.
  auto line = read("2x+3=7");
  // A copy of the expression is taken before the move. Comparing the line with itself afterwards
  // would pass even if apply had written into it.
  auto copy = *line;
  (void)apply(*line, {Kind::NumbersRight, Balanced});
  EXPECT_EQ(*line, copy);
}

}  // namespace
}  // namespace lumaro::working::book
