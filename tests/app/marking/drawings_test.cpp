// Drawings on a written page as lines: the readings of the ink, the words and
// codes of what misses the grid, and the names drawn points and lines take
// from points written earlier on the page.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "app/marking/drawings.hpp"
#include "app/marking/rows.hpp"

namespace lumaro::service::marking {

// Failures show the lines, not their bytes.
[[maybe_unused]] static void PrintTo(const DrawnLine& line, std::ostream* out) {
  *out << '[' << line.text;
  // Code and name are printed only when set, so a failure tells an unset value from an empty
  // string.
  if (line.code) *out << " code=" << *line.code;
  if (line.name) *out << " name=" << *line.name;
  *out << ']';
}

namespace drawings_test {
namespace {

using drawing::Read;

// Text that does not parse fails the test through a non-fatal check and gives a null value, so the
// caller goes on without reading an empty optional.
json::Value parsed(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(json::Value());
}

Read point(std::int64_t x, std::int64_t y) { return Read{Read::Point{x, y}}; }
// A line is given by two grid points on it; its equation is left for drawing_lines to work out.
Read line(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  return Read{Read::Line{{x1, y1}, {x2, y2}}};
}

// Leaves code and name unset, which equality with the expected lines also checks.
DrawnLine text(std::string written) { return DrawnLine{.text = std::move(written)}; }
// For drawn lines only: a line's name stands in its own field, while a point's name is written
// into its text, as in "A(2;-3)".
DrawnLine named(std::string written, std::string name) {
  return DrawnLine{.text = std::move(written), .name = std::move(name)};
}
// A reading that misses the grid has a bare word for its text, and the code says what went wrong.
DrawnLine off(std::string word, std::string code) {
  return DrawnLine{.text = std::move(word), .code = std::move(code)};
}

// Output keeps the order and number of the readings. The line through (0, 1) and (1, 3) has slope
// 2 and meets the y axis at 1, giving "y=2x+1"; the one through (2, -1) and (2, 4) has no slope
// and is written "x=2".
TEST(DrawingLines, EveryReadingBecomesOneLine) {
  const std::vector<Read> readings = {
      point(4, 1),
      Read{Read::PointOff{}},
      line(0, 1, 1, 3),
      line(2, -1, 2, 4),
      Read{Read::LineOff{}},
      Read{Read::Curve{{{-2, 4}, {0, 0}, {2, 4}}}},
      Read{Read::CurveOff{}},
      Read{Read::CurveBack{}},
  };
  const std::vector<DrawnLine> expected = {
      text("(4;1)"),
      off("ponto", "drawing_off"),
      text("y=2x+1"),
      text("x=2"),
      off("reta", "drawing_line_off"),
      text("curva (-2;4) (0;0) (2;4)"),
      off("curva", "drawing_curve_off"),
      off("curva", "drawing_curve_back"),
  };
  const auto lines = drawing_lines(readings, {}, std::nullopt);
  EXPECT_EQ(lines, expected);
  // Written points only lend names: with no readings they produce no lines of their own.
  EXPECT_TRUE(drawing_lines({}, {"A = (1; 2)"}, "B = (3; 4)").empty());
}

// A drawn point takes the name of a written point it matches exactly, or else one it misses by
// swapped coordinates or by one changed sign. Drawn points are served in order and a name is spent
// once used, so a near miss drawn first can take the name from an exact point drawn after it.
TEST(DrawingLines, DrawnPointsTakeTheNamesOfWrittenPoints) {
  const struct {
    const char* what;
    // Lines written above the drawing, in page order, which decides between names that match
    // equally well.
    std::vector<std::string> above;
    // The practice point is tried after the lines above, whatever its letter.
    std::optional<std::string> practice;
    std::vector<Read> readings;
    // Exact matches are sought over all names before near ones: drawn (2, 1) is A = (1; 2) swapped
    // but B = (2; 1) exactly, so B wins. Among near matches, each written point is put to all the
    // tests before the next one: drawn (2, 1) is A = (2; −1) with a sign changed and B = (1; 2)
    // swapped, so the earlier A wins.
    std::vector<DrawnLine> expected;
  } cases[] = {
      {"at the written point", {"A = (2; −3)"}, {}, {point(2, -3)}, {text("A(2;-3)")}},
      {"coordinates swapped", {"A = (2; −3)"}, {}, {point(-3, 2)}, {text("A(-3;2)")}},
      {"sign of x changed", {"A = (2; −3)"}, {}, {point(-2, -3)}, {text("A(-2;-3)")}},
      {"sign of y changed", {"A = (2; −3)"}, {}, {point(2, 3)}, {text("A(2;3)")}},
      {"both signs changed is another point", {"A = (2; −3)"}, {}, {point(-2, 3)}, {text("(-2;3)")}},
      {"elsewhere", {"A = (2; −3)"}, {}, {point(5, 5)}, {text("(5;5)")}},
      {"a name names one drawn point", {"A = (2; −3)"}, {}, {point(2, -3), point(2, -3)},
       {text("A(2;-3)"), text("(2;-3)")}},
      {"a wrong point takes the name first", {"A = (2; −3)"}, {}, {point(-3, 2), point(2, -3)},
       {text("A(-3;2)"), text("(2;-3)")}},
      {"the next unused name", {"A = (1; 1)", "B = (1; 1)"}, {}, {point(1, 1), point(1, 1), point(1, 1)},
       {text("A(1;1)"), text("B(1;1)"), text("(1;1)")}},
      {"an exact point wins over an earlier near one", {"A = (1; 2)", "B = (2; 1)"}, {}, {point(2, 1)},
       {text("B(2;1)")}},
      {"near points in page order", {"A = (-1; 2)", "B = (2; 1)"}, {}, {point(1, 2)}, {text("A(1;2)")}},
      {"each near test per point before the next point", {"A = (2; −1)", "B = (1; 2)"}, {}, {point(2, 1)},
       {text("A(2;1)")}},
      {"other written forms", {"C(1,5; −2)", "D = (6/2; 4)", "E = (0, 7)"}, {},
       {point(2, -2), point(3, 4), point(0, 7)}, {text("(2;-2)"), text("D(3;4)"), text("E(0;7)")}},
      {"unnamed and unreadable lines name nothing", {"(2; 3)", "x = 2", "y=3", "a = (2; 3)"}, {}, {point(2, 3)},
       {text("(2;3)")}},
      {"the practice point names too", {}, "P = (0; 4)", {point(0, 4)}, {text("P(0;4)")}},
      {"the practice point comes last", {"B = (0; 4)"}, "A = (0; 4)", {point(0, 4), point(0, 4), point(0, 4)},
       {text("B(0;4)"), text("A(0;4)"), text("(0;4)")}},
      {"a written point that is not one", {}, "P = (0; 4", {point(0, 4)}, {text("(0;4)")}},
  };
  for (const auto& c : cases) {
    const auto lines = drawing_lines(c.readings, c.above, c.practice);
    EXPECT_EQ(lines, c.expected) << c.what;
  }
}

// A line is named after the first two different names among points lying on it, the page's written
// points first, then the practice point, then the drawing's named points. With fewer than two
// names it stays unnamed.
TEST(DrawingLines, DrawnLinesTakeTheNamesOfTwoPointsOnThem) {
  const struct {
    const char* what;
    std::vector<std::string> above;
    std::optional<std::string> practice;
    std::vector<Read> readings;
    // In the swap case the drawn (3, 1) takes the name C from (1; 3). The line y=1 misses the
    // written C but passes through the drawn one and the written A, so it is "AC". In the case
    // after it, the written A = (1; 1) is off y=-x and only the drawn A(1;-1) is on it, so B from
    // the page comes first and the name is "BA".
    std::vector<DrawnLine> expected;
  } cases[] = {
      {"two written points", {"A = (0; 1)", "B = (2; 5)"}, {}, {line(0, 1, 1, 3)}, {named("y=2x+1", "AB")}},
      {"one written point", {"A = (0; 1)", "B = (2; 6)"}, {}, {line(0, 1, 1, 3)}, {text("y=2x+1")}},
      {"page order, not the line's", {"B = (2; 5)", "A = (0; 1)"}, {}, {line(0, 1, 1, 3)}, {named("y=2x+1", "BA")}},
      {"the first two of three", {"A = (0; 1)", "B = (2; 5)", "C = (1; 3)"}, {}, {line(0, 1, 1, 3)},
       {named("y=2x+1", "AB")}},
      {"a name counts once", {"A = (0; 1)", "A = (1; 3)"}, {}, {line(0, 1, 1, 3)}, {text("y=2x+1")}},
      {"the practice point last", {"B = (0; 1)"}, "A = (1; 3)", {line(0, 1, 1, 3)}, {named("y=2x+1", "BA")}},
      {"vertical", {"P = (2; −1)", "Q = (2; 7)"}, {}, {line(2, 0, 2, 1)}, {named("x=2", "PQ")}},
      {"a point of the drawing named by a swap", {"A = (0; 1)", "C = (1; 3)"}, {}, {point(3, 1), line(0, 1, 3, 1)},
       {text("C(3;1)"), named("y=1", "AC")}},
      {"the page's names before the drawing's", {"A = (1; 1)", "B = (2; −2)"}, {},
       {point(1, -1), line(0, 0, 1, -1)}, {text("A(1;-1)"), named("y=-x", "BA")}},
      {"a name on the page and in the drawing counts once", {"A = (1; 1)"}, {}, {point(1, 1), line(0, 0, 2, 2)},
       {text("A(1;1)"), text("y=x")}},
      {"drawn points only", {"A = (1; 0)", "B = (2; 0)"}, {}, {point(0, 1), point(0, 2), line(0, 1, 0, 2)},
       {text("A(0;1)"), text("B(0;2)"), named("x=0", "AB")}},
  };
  for (const auto& c : cases) {
    const auto lines = drawing_lines(c.readings, c.above, c.practice);
    EXPECT_EQ(lines, c.expected) << c.what;
  }
}

// Comma and point both mark decimals, one "/" divides, and Unicode spaces and the minus sign
// U+2212 are accepted: "1,5/3" is 0.5. Spaces may surround a number but not split it, so " 3 / 4 "
// reads and "1 000" does not. Words such as "inf", hexadecimal and non-ASCII digits are refused.
TEST(DrawingCoordinate, WrittenCoordinatesReadAsNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* text;
    // Empty when the text is no number. Division by zero and overflow still read, as an infinity,
    // and underflow reads as 0.
    std::optional<double> value;
  } cases[] = {
      {"2", 2.0},           {" 2 ", 2.0},         {"\u00a02\u3000", 2.0}, {"1,5", 1.5},
      {"1.5", 1.5},         {"\u22123/4", -0.75}, {"-3/4", -0.75},       {" 3 / 4 ", 0.75},
      {"1,5/3", 0.5},       {"+2", 2.0},          {".5", 0.5},           {"5.", 5.0},
      {"1e3", 1000.0},      {"2E-1", 0.2},        {"1/0", inf},          {"-1/0", -inf},
      {"1e999", inf},       {"-1e999", -inf},     {"1e-999", 0.0},       {"0.0000e999999999999", 0.0},
      {"2x", {}},           {"", {}},             {" ", {}},             {"/", {}},
      {"1/", {}},           {"/2", {}},           {"1/2/3", {}},         {"\u2212", {}},
      {"-", {}},            {"inf", {}},          {"nan", {}},           {"0x10", {}},
      {"1e", {}},           {"e5", {}},           {".", {}},             {"1..2", {}},
      {"1 000", {}},        {"--1", {}},          {"\u0662", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(coordinate(c.text), c.value) << '"' << c.text << '"';
  // Kept out of the table because NaN never equals itself, so the equality check there would fail
  // on it.
  const std::optional<double> undefined = coordinate("0/0");
  ASSERT_TRUE(undefined);
  EXPECT_TRUE(std::isnan(*undefined));
}

// A grid from -5 to 5 both ways on a 100 by 100 pad: ten pad units a grid step,
// the grid's (0; 0) at the pad's (50, 50), y downward on the pad.
const drawing::Referencial kGrid{{-5, 5}, {-5, 5}, 1};

// Pad units become grid units by x = (px − 50) / 10 and y = (50 − py) / 10, so "70 80" is (2, -3).
TEST(DrawingRead, StrokesAreReadOnTheGrid) {
  const json::Value ink = parsed(
      R"({"strokes": ["70 80", "72 80", "75 80", "50 50 60 40 70 30", "-10 -10"], "width": 100, "height": 100})");
  // "72 80" lies at x = 2.2 and still counts as 2, while "75 80" at 2.5 is halfway between grid
  // points and reads as off. "-10 -10" would be (-6, 6), outside the grid. The three-point stroke
  // runs through (0, 0), (1, 1) and (2, 2).
  const std::vector<Read> expected = {point(2, -3), point(2, -3), Read{Read::PointOff{}}, line(0, 0, 2, 2),
                                      Read{Read::PointOff{}}};
  EXPECT_EQ(drawing_read(kGrid, ink), expected);

  // Non-text strokes are skipped; a side that is missing or no number is 1.
  EXPECT_EQ(drawing_read(kGrid, parsed(R"({"strokes": [3, "0 0", null], "height": 10})")),
            drawing::read(kGrid, {{{0.0, 0.0}}}, 1.0, 10.0));
  // The width is a string here, so it counts as no number and becomes 1, while the numeric height
  // 2 is used.
  EXPECT_EQ(drawing_read(kGrid, parsed(R"({"strokes": ["1 1"], "width": "2", "height": 2})")),
            drawing::read(kGrid, {{{1.0, 1.0}}}, 1.0, 2.0));
  // Ink without strokes, or null ink, gives no readings and is no error.
  EXPECT_TRUE(drawing_read(kGrid, parsed(R"({"width": 100, "height": 100})")).empty());
  EXPECT_TRUE(drawing_read(kGrid, json::Value()).empty());
}

// A step of 0 would never advance along the grid, and the length of a range from INT64_MIN to
// INT64_MAX does not fit in 64 signed bits. Both must give no readings, even though the ink itself
// is well formed.
TEST(DrawingRead, AGridTheEngineCannotWalkReadsNothing) {
  const json::Value ink = parsed(R"({"strokes": ["10 10 90 90"], "width": 100, "height": 100})");
  EXPECT_TRUE(drawing_read(drawing::Referencial{{-5, 5}, {-5, 5}, 0}, ink).empty());
  EXPECT_TRUE(drawing_read(drawing::Referencial{{INT64_MIN, INT64_MAX}, {-5, 5}, 1}, ink).empty());
  // A flat pad divides by nothing: it is read as a side of 1.
  EXPECT_EQ(drawing_read(kGrid, parsed(R"({"strokes": ["0 0"], "width": 0, "height": -4})")),
            drawing::read(kGrid, {{{0.0, 0.0}}}, 1.0, 1.0));
}

// Runs the whole path, from a page's JSON through rows_in and drawing_read to drawing_lines.
TEST(DrawnPage, ADrawingRowBecomesNamedLines) {
  const auto rows = rows_in(parsed(R"json({"payload": {"lines": [
      "A = (0; 1)",
      "B = (2; 5)",
      {"drawing": {"referencial": {"x": [-5, 5], "y": [-5, 5], "step": 1},
                   "ink": {"strokes": ["50 40", "50 40 55 30 60 20", "75 55"],
                           "width": 100, "height": 100}}}]}})json"));
  ASSERT_TRUE(rows);
  // The drawing is the third row, after the two written points; std::get throws if that row was
  // read as another kind.
  const auto& drawn = std::get<row::Drawing>((*rows)[2]);
  // The lines above are passed as text, so they must repeat the first two rows of the JSON.
  const auto lines = drawing_lines(drawing_read(drawn.referencial, drawn.ink), {"A = (0; 1)", "B = (2; 5)"}, {});
  // "50 40" is (0, 1), where A is written. The second stroke passes (0, 1), (0.5, 2) and (1, 3),
  // so it is y=2x+1, which also holds B at (2; 5). "75 55" is (2.5, -0.5), between grid points on
  // both axes.
  const std::vector<DrawnLine> expected = {text("A(0;1)"), named("y=2x+1", "AB"), off("ponto", "drawing_off")};
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace drawings_test
}  // namespace lumaro::service::marking
