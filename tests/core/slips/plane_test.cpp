// Coordinate-plane slips: exercise -> the wrong answers, in order, with their
// named values; and drawn curves against the asked parabola.
#include "core/slips/plane.hpp"

#include <gtest/gtest.h>

#include "core/interpret/interpret.hpp"
#include "core/slips/build.hpp"
#include "core/slip_kinds/spell.hpp"
#include "core/slips/written_line.hpp"
#include "tests/core/slips/support.hpp"

namespace lumaro::slips {
namespace {

using namespace testing;
using scalar::Related;

// Reports a failed reading with a non-fatal check, because a fatal one cannot be used in a
// function that returns a value. The default item then lets the caller go on.
ScalarItem read(std::string_view text) {
  auto reading = scalar::interpret(text, "s");
  EXPECT_TRUE(reading.has_value()) << text;
  return reading ? reading->item : ScalarItem{};
}

// Returns a reference into the item, so the item must outlive it. That is why the tests below
// store each reading in a named variable before calling this. An item of another kind makes
// std::get throw.
const ScalarItem::Relation& relation_of(const ScalarItem& item) { return std::get<ScalarItem::Relation>(item); }

// One found record as texts.
struct Seen {
  Slip slip;
  std::string wrong;
  std::string right;
  std::optional<std::string> text;
  Named values;
  // Compares all fields, text included, while the printer below leaves text out: two records that
  // differ just there print alike in a failure message.
  friend bool operator==(const Seen&, const Seen&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Seen& s) {
    out << id(s.slip) << " " << s.wrong << " / " << s.right << " {";
    for (const auto& [name, value] : s.values) out << name << ": " << value << "; ";
    return out << "}";
  }
};

// Spells both items, so that the expectations can be written as plain lines such as x=2∧y=-3.
std::vector<Seen> seen(const std::vector<Found>& found) {
  std::vector<Seen> out;
  for (const Found& f : found) out.push_back({f.slip, written_item(f.wrong), written_item(f.right), f.text, f.values});
  return out;
}

// An asked point is passed as two equations, x=a and y=b.
std::vector<Related> point_of(long a, long b) {
  return {Related{"eq", x(), n(a)}, Related{"eq", y(), n(b)}};
}

TEST(SlipPlane, Points) {
  // The swap comes first, then the sign of x, then the sign of y. Each sign slip changes one
  // coordinate and leaves the other, so (-2;3) is not among the answers.
  EXPECT_EQ(seen(plane::point(point_of(2, -3))),
            (std::vector<Seen>{
                {Slip::coordinates_swapped, "x=-3∧y=2", "x=2∧y=-3", "(2;-3)",
                 {{"asked", "(2;-3)"}, {"marked", "(-3;2)"}}},
                {Slip::coordinate_sign, "x=-2∧y=-3", "x=2∧y=-3", "(2;-3)",
                 {{"asked", "(2;-3)"}, {"marked", "(-2;-3)"}, {"coordinate", "x"}}},
                {Slip::coordinate_sign, "x=2∧y=3", "x=2∧y=-3", "(2;-3)",
                 {{"asked", "(2;-3)"}, {"marked", "(2;3)"}, {"coordinate", "y"}}},
            }));
  // Reads the last named value, which is the marked point for a swap and the coordinate's letter
  // for a sign slip. A change in the order of the values would show up here.
  auto kinds = [](const std::vector<Found>& found) {
    std::vector<std::pair<Slip, std::string>> out;
    for (const Found& f : found) out.emplace_back(f.slip, f.values.back().second);
    return out;
  };
  using K = std::vector<std::pair<Slip, std::string>>;
  // A slip that leads back to the asked point is left out: swapping (2;2) changes nothing, and
  // neither does negating the 0 of (0;5).
  EXPECT_EQ(kinds(plane::point(point_of(2, 2))), (K{{Slip::coordinate_sign, "x"}, {Slip::coordinate_sign, "y"}}));
  EXPECT_EQ(kinds(plane::point(point_of(0, 5))),
            (K{{Slip::coordinates_swapped, "(5;0)"}, {Slip::coordinate_sign, "y"}}));
  // A point needs one equation for x and one for y: x twice, x alone and an inequality all give
  // nothing.
  EXPECT_TRUE(plane::point({Related{"eq", x(), n(1)}, Related{"eq", x(), n(2)}}).empty());
  EXPECT_TRUE(plane::point({Related{"eq", x(), n(1)}}).empty());
  EXPECT_TRUE(plane::point({Related{"lt", x(), n(1)}, Related{"eq", y(), n(2)}}).empty());
  EXPECT_EQ(seen(plane::point({Related{"eq", x(), frac(1, 2)}, Related{"eq", y(), n(3)}})).front().values,
            (Named{{"asked", "(1/2;3)"}, {"marked", "(3;1/2)"}}));
}

TEST(SlipPlane, Crossing) {
  const ScalarItem item = read("x+y=8 ∧ x-y=-2");
  const auto& system = std::get<ScalarItem::Joined>(item).relations;
  // The lines meet at x=3, y=5, since 3+5=8 and 3-5=-2. The swap is the one slip reported; sign
  // slips are not made for a crossing.
  EXPECT_EQ(seen(plane::crossing(system)),
            (std::vector<Seen>{{Slip::coordinates_swapped, "x=5∧y=3", "x=3∧y=5", "(3;5)",
                                {{"asked", "(3;5)"}, {"marked", "(5;3)"}}}}));
  // No single meeting point: the first pair is parallel, and in the second the other equation is
  // twice the first, so the lines coincide.
  for (const char* text : {"x+y=8 ∧ x+y=2", "x+y=8 ∧ 2x+2y=16"}) {
    const ScalarItem other = read(text);
    EXPECT_TRUE(plane::crossing(std::get<ScalarItem::Joined>(other).relations).empty()) << text;
  }
}

TEST(SlipPlane, Lines) {
  const ScalarItem r_item = read("y=2x+1");
  const auto& r = relation_of(r_item);
  const std::vector<Found> found = plane::line(r.left, r.right);
  ASSERT_EQ(found.size(), 3u);
  const Slip kinds[] = {Slip::intercept_on_x, Slip::slope_upside_down, Slip::slope_sign};
  // The wrong lines for y=2x+1, in the order of kinds. Putting the intercept 1 on the x axis keeps
  // slope 2 through (1;0), which is y=2x-2; the others turn the slope into 1/2 and into -2 and
  // keep the 1.
  const std::string wrong[] = {drawing::line_text(rat(2), rat(-2)),
                               drawing::line_text(Rational::make("1", "2").value(), rat(1)),
                               drawing::line_text(rat(-2), rat(1))};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(found[i].slip, kinds[i]);
    EXPECT_EQ(found[i].values, (Named{{"m", "2"}, {"b", "1"}, {"line", "y=2x+1"}, {"wrong", wrong[i]}}));
    EXPECT_EQ(shape(found[i].wrong), shape(read(wrong[i])));
    EXPECT_EQ(shape(found[i].right), shape(read("y=2x+1")));
    EXPECT_EQ(found[i].text, "y=2x+1");
  }
  auto kinds_of = [](std::string_view text) {
    const ScalarItem item = read(text);
    const auto& rel = relation_of(item);
    std::vector<Slip> out;
    for (const Found& f : plane::line(rel.left, rel.right)) out.push_back(f.slip);
    return out;
  };
  // With slope 1 the inverted slope is the same line, so that slip is missing.
  EXPECT_EQ(kinds_of("y=x+3"), (std::vector<Slip>{Slip::intercept_on_x, Slip::slope_sign}));
  // With b = 0 the line passes through the origin, and its intercept is at 0 on both axes.
  EXPECT_EQ(kinds_of("y=2x"), (std::vector<Slip>{Slip::slope_upside_down, Slip::slope_sign}));
  EXPECT_EQ(kinds_of("2x+1=y"), kinds_of("y=2x+1"));
  EXPECT_TRUE(kinds_of("y=4").empty());
  EXPECT_TRUE(kinds_of("y=x^2+1").empty());
  // x occurs but cancels, so the slope is 0 as in y=4 and nothing is reported.
  EXPECT_TRUE(kinds_of("y=x-x+4").empty());
}

TEST(SlipPlane, Slopes) {
  const Expr m = sym("s:m");
  const Expr right = div(add(num(7), neg(num(3))), add(num(5), neg(num(2))));
  // One slip exchanges rise and run; the other turns round the run alone, 2-5 for 5-2, which flips
  // the sign of the slope. The differences stay as written and are not worked out.
  EXPECT_EQ(seen(plane::slope(m, right)),
            (std::vector<Seen>{
                {Slip::slope_upside_down, "m=(5-2)/(7-3)", "m=(7-3)/(5-2)", std::nullopt,
                 {{"rise", "7-3"}, {"run", "5-2"}, {"slope", "(7-3)/(5-2)"}, {"wrong", "(5-2)/(7-3)"}}},
                {Slip::slope_sign, "m=(7-3)/(2-5)", "m=(7-3)/(5-2)", std::nullopt,
                 {{"rise", "7-3"}, {"run", "5-2"}, {"slope", "(7-3)/(5-2)"}, {"wrong", "(7-3)/(2-5)"}}},
            }));
  // Silent when the rise is a plain 4 and not a difference, and when the left side is a number and
  // not a letter.
  EXPECT_TRUE(plane::slope(m, div(num(4), add(num(5), neg(num(2))))).empty());
  EXPECT_TRUE(plane::slope(num(1), right).empty());
}

TEST(SlipPlane, Vertex) {
  const Expr u = sym("s:U");
  // The slip loses the minus: 4/2 for -4/2, with the fraction left unreduced. It is found whether
  // the minus stands before the fraction or in its numerator; without a minus there is nothing to
  // lose.
  const std::vector<Seen> want{
      {Slip::vertex_sign, "U=4/2", "U=-4/2", std::nullopt, {{"vertex", "-4/2"}, {"wrong", "4/2"}}}};
  EXPECT_EQ(seen(plane::vertex(u, neg(div(num(4), num(2))))), want);
  const std::vector<Found> other = plane::vertex(u, div(neg(num(4)), num(2)));
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(written_item(other[0].wrong), "U=4/2");
  EXPECT_TRUE(plane::vertex(sym("s:V"), neg(div(num(4), num(2)))).empty());
  EXPECT_TRUE(plane::vertex(u, div(num(4), num(2))).empty());
}

TEST(SlipPlane, Parabolas) {
  const ScalarItem r_item = read("y=x^2-4x+3");
  const auto& r = relation_of(r_item);
  const std::vector<Found> found = plane::parabola(r.left, r.right);
  ASSERT_EQ(found.size(), 2u);
  // The asked parabola has its vertex at x=2, y=4-8+3=-1. Opening it downwards from there gives
  // -(x-2)²-1, which is -x²+4x-5.
  const drawing::Quadratic upside_down{rat(-1), rat(4), rat(-5)};
  // Only b changes sign, which moves the vertex from (2;-1) to (-2;-1).
  const drawing::Quadratic mirrored{rat(1), rat(4), rat(3)};
  const std::string function = drawing::quadratic_text(drawing::Quadratic{rat(1), rat(-4), rat(3)});
  EXPECT_EQ(found[0].slip, Slip::parabola_upside_down);
  EXPECT_EQ(found[0].values, (Named{{"function", function},
                                    {"a", "1"},
                                    {"vertex", "(2;-1)"},
                                    {"drawn", drawing::quadratic_text(upside_down)}}));
  EXPECT_EQ(shape(found[0].wrong), shape(read(drawing::quadratic_text(upside_down))));
  EXPECT_EQ(found[1].slip, Slip::vertex_sign);
  EXPECT_EQ(found[1].values.back().second, drawing::quadratic_text(mirrored));
  for (const Found& f : found) {
    EXPECT_EQ(f.text, function);
    EXPECT_EQ(shape(f.right), shape(read(function)));
  }
  // With b = 0 the vertex lies on the y axis and mirroring gives the same curve, so just the
  // upside-down one remains.
  const ScalarItem even_item = read("y=x^2+4");
  const auto& even = relation_of(even_item);
  const std::vector<Found> only = plane::parabola(even.left, even.right);
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(only[0].slip, Slip::parabola_upside_down);
  const ScalarItem straight_item = read("y=2x+1");
  const auto& straight = relation_of(straight_item);
  EXPECT_TRUE(plane::parabola(straight.left, straight.right).empty());
}

TEST(SlipPlane, DrawnCurves) {
  const drawing::Quadratic asked{rat(1), rat(-4), rat(3)};
  using Points = std::vector<drawing::GridPoint>;
  auto kind = [](const drawing::Quadratic& c, const Points& points) -> std::optional<Slip> {
    std::optional<std::pair<Slip, Named>> found = curve_slip(c, points);
    if (!found) return std::nullopt;
    return found->first;
  };
  // The points must fit a wrong curve: -x²+4x-5 gives -5, -1 and -5 at 0, 2 and 4. The next line
  // fits x²+4x+3, with 3 at 0 and -1 at -2. The third fits neither.
  EXPECT_EQ(kind(asked, {{0, -5}, {2, -1}, {4, -5}}), Slip::parabola_upside_down);
  EXPECT_EQ(kind(asked, {{0, 3}, {-2, -1}}), Slip::vertex_sign);
  EXPECT_EQ(kind(asked, {{0, 0}, {1, 7}}), std::nullopt);
  const std::optional<std::pair<Slip, Named>> found = curve_slip(asked, {{0, -5}, {2, -1}, {4, -5}});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->second, (Named{{"function", drawing::quadratic_text(asked)},
                                  {"a", "1"},
                                  {"vertex", "(2;-1)"},
                                  {"drawn", drawing::quadratic_text(drawing::Quadratic{rat(-1), rat(4), rat(-5)})}}));
  // A right drawing has no slip: with b = 0 the mirrored parabola is the asked
  // one, and the upside-down one shares the vertex.
  const drawing::Quadratic even{rat(1), rat(0), rat(4)};
  EXPECT_EQ(kind(even, {{0, 4}, {1, 5}, {2, 8}}), std::nullopt);
  EXPECT_EQ(kind(even, {{-1, 5}, {1, 5}}), std::nullopt);
  // The vertex alone lies on both the asked and the upside-down curve, so it proves no slip. In
  // the next line (1;3) is off x²+4 but on -x²+4, which decides it.
  EXPECT_EQ(kind(asked, {{2, -1}}), std::nullopt);
  EXPECT_EQ(kind(even, {{0, 4}, {1, 3}}), Slip::parabola_upside_down);
  EXPECT_EQ(kind(drawing::Quadratic{rat(0), rat(2), rat(1)}, {{0, 1}}), std::nullopt);
}

}  // namespace
}  // namespace lumaro::slips
