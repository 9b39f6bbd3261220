/*
 * Works in two stages: drawing_read parses the ink's strokes into numbers and hands them to the
 * drawing engine, and drawing_lines turns the engine's readings into text. The second stage makes
 * two passes, since a line is named after points that may be drawn later than it. Between the
 * passes the finished texts are read back as points, so the text of a point must stay in a form
 * that named_point understands. Names are shared out through one list that lasts for a single
 * call.
 */
#include "app/marking/drawings.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <variant>

#include "core/drawing/curve_text.hpp"
#include "core/drawing/equations.hpp"
#include "core/reading/characters.hpp"
#include "core/reading/points.hpp"
#include "core/support/text.hpp"

namespace lumaro::service::marking {
namespace {

namespace reading = lumaro::marking::reading;

// A decimal number in the plain form: an optional sign, digits with an
// optional point, an optional exponent. No "inf", no "nan", no hexadecimal.
// A value beyond the range of a double is infinite, one below it zero.
std::optional<double> decimal(std::string_view text) {
  // The form is checked by hand before from_chars runs, because from_chars would take "inf" and
  // "nan" and would stop quietly at the first character it cannot use. It also refuses a leading
  // plus, so the sign is stepped over here and put back at the end.
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::size_t mantissa = at;
  std::size_t digits = 0;
  std::size_t point = std::string_view::npos;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && point == std::string_view::npos) {
      point = at;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  const std::size_t mantissa_end = at;
  std::int64_t exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool exponent_negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) exponent_negative = text[at++] == '-';
    const std::size_t exponent_start = at;
    // The exponent is held at a billion, so that a long run of digits cannot overflow the integer;
    // that is still far beyond the range of a double.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
      exponent = std::min<std::int64_t>(exponent * 10 + (text[at] - '0'), 1'000'000'000);
    if (at == exponent_start) return std::nullopt;
    if (exponent_negative) exponent = -exponent;
  }
  if (at != text.size()) return std::nullopt;

  double value = 0.0;
  const std::string_view unsigned_text = text.substr(mantissa);
  const char* const last = unsigned_text.data() + unsigned_text.size();
  const auto [end, error] = std::from_chars(unsigned_text.data(), last, value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // Overflow or underflow: the decimal magnitude of the first significant
    // digit tells which.
    const std::string_view digits_text = text.substr(mantissa, mantissa_end - mantissa);
    // The point was found as an index into the whole text, sign included, so the start of the
    // mantissa is taken off to count the digits before it.
    const std::size_t whole = point == std::string_view::npos ? digits_text.size() : point - mantissa;
    const std::size_t first = digits_text.find_first_of("123456789");
    // With zeros only there is no significant digit, and the value is zero whatever the exponent.
    if (first == std::string_view::npos) {
      value = 0.0;
    } else {
      // Counts from the decimal point to the first significant digit: "123" gives 3 and "0.005"
      // gives -2. Adding the exponent gives the true size, so "0.005e400" comes to 398 and is
      // infinite, while "123e-400" comes to -397 and is zero.
      const std::int64_t position =
          first < whole ? static_cast<std::int64_t>(whole - first) : -static_cast<std::int64_t>(first - whole - 1);
      value = position + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
  } else if (error != std::errc() || end != last) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// Coordinates are doubles because a written point may hold fractions. Such a point never equals a
// drawn one, whose coordinates are whole, but it can still lie on a drawn line and help to name
// it.
struct NamedPoint {
  std::string name;
  double x = 0.0;
  double y = 0.0;
};

// A line that is a written point with a name and two coordinates that read.
std::optional<NamedPoint> named_point(std::string_view text) {
  const std::optional<reading::Point> point = reading::point_of(text);
  if (!point || !point->name) return std::nullopt;
  const std::optional<double> x = coordinate(point->x);
  const std::optional<double> y = coordinate(point->y);
  if (!x || !y) return std::nullopt;
  return NamedPoint{*point->name, *x, *y};
}

bool used(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The name a drawn point takes: a written point's at the same place; failing
// that, the first written point it would be had the learner swapped its
// coordinates or changed the sign of one, so that the marker judges it as
// that point drawn wrongly. Each written name goes to one drawn point only.
std::optional<std::string> point_name(const std::vector<NamedPoint>& page, std::vector<std::string>& taken, double x,
                                      double y) {
  // Recording the name in the caller's list is what keeps later drawn points from taking it again.
  const auto take = [&](const NamedPoint& point) {
    taken.push_back(point.name);
    return std::optional<std::string>(point.name);
  };
  // Exact matches are sought over the whole page before any near one. With A(1;2) and B(2;1)
  // written, a point drawn at (2;1) must be B; a single pass would stop at A, whose swapped
  // coordinates also fit.
  for (const NamedPoint& point : page)
    if (!used(taken, point.name) && point.x == x && point.y == y) return take(point);
  for (const NamedPoint& point : page) {
    if (used(taken, point.name)) continue;
    // For a written A(2;3), the points (3;2), (-2;3) and (2;-3) take the name A; (-2;-3) does not,
    // as both signs differ.
    if ((point.x == y && point.y == x) || (point.y == y && point.x == -x) || (point.x == x && point.y == -y))
      return take(point);
  }
  return std::nullopt;
}

// Gives "A(2;-3)", or "(2;-3)" without a name. drawing_lines reads this text back to find the
// named points of the drawing.
std::string point_text(const std::optional<std::string>& name, std::int64_t x, std::int64_t y) {
  std::string text = name.value_or("");
  text += '(';
  text += std::to_string(x);
  text += ';';
  text += std::to_string(y);
  text += ')';
  return text;
}

DrawnLine off(std::string_view word, std::string_view code) {
  return DrawnLine{.text = std::string(word), .code = std::string(code), .name = std::nullopt};
}

// Only a point touches the list of taken names, so the order in which readings are passed in
// decides which point gets a name.
DrawnLine drawn_line(const drawing::Read& reading, const std::vector<NamedPoint>& page,
                     std::vector<std::string>& taken) {
  return std::visit(
      [&](const auto& read) -> DrawnLine {
        using Kind = std::decay_t<decltype(read)>;
        if constexpr (std::is_same_v<Kind, drawing::Read::Point>) {
          const auto name = point_name(page, taken, static_cast<double>(read.x), static_cast<double>(read.y));
          return DrawnLine{.text = point_text(name, read.x, read.y)};
        } else if constexpr (std::is_same_v<Kind, drawing::Read::PointOff>) {
          return off("ponto", "drawing_off");
        } else if constexpr (std::is_same_v<Kind, drawing::Read::Line>) {
          // The name stays empty for now: the points on this line may come from later readings,
          // and drawing_lines fills it in afterwards.
          return DrawnLine{.text = drawing::line_through(read.from, read.to)};
        } else if constexpr (std::is_same_v<Kind, drawing::Read::LineOff>) {
          return off("reta", "drawing_line_off");
        } else if constexpr (std::is_same_v<Kind, drawing::Read::Curve>) {
          return DrawnLine{.text = drawing::curve_text(read.points)};
        } else if constexpr (std::is_same_v<Kind, drawing::Read::CurveOff>) {
          return off("curva", "drawing_curve_off");
        } else {
          // A new kind of reading added to the variant stops the build here instead of passing as
          // a curve that turns back.
          static_assert(std::is_same_v<Kind, drawing::Read::CurveBack>);
          return off("curva", "drawing_curve_back");
        }
      },
      reading.value);
}

// The names of the first two named points on the line through two grid
// points, the page's before the drawing's, each name once.
std::optional<std::string> line_name(const drawing::Read::Line& line, const std::vector<NamedPoint>& page,
                                     const std::vector<NamedPoint>& drawn) {
  const double x1 = static_cast<double>(line.from[0]);
  const double y1 = static_cast<double>(line.from[1]);
  const double x2 = static_cast<double>(line.to[0]);
  const double y2 = static_cast<double>(line.to[1]);
  std::vector<std::string> names;
  for (const std::vector<NamedPoint>* points : {&page, &drawn}) {
    for (const NamedPoint& point : *points) {
      if (used(names, point.name)) continue;
      // Slopes are compared by cross-multiplying, so a vertical line needs no division: for (1;1)
      // to (1;5), the point (1;3) gives 2*0 == 0*4 and lies on it. A name is listed only once its
      // point is on the line, so a drawn A can still count when the written A lies elsewhere.
      if ((point.y - y1) * (x2 - x1) == (point.x - x1) * (y2 - y1)) names.push_back(point.name);
      if (names.size() == 2) return names[0] + names[1];
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<drawing::Read> drawing_read(const drawing::Referencial& grid, const json::Value& ink) {
  // The engine walks the grid's nodes: a grid that is not valid (a zero step,
  // a range without bound) would never finish.
  if (!grid.valid() || !ink.is_object()) return {};
  std::vector<drawing::Stroke> strokes;
  if (const auto found = ink.find("strokes"); found != ink.end() && found->is_array()) {
    for (const json::Value& stroke : *found) {
      if (!stroke.is_string()) continue;
      const std::string_view text = stroke.get_ref<const std::string&>();
      std::vector<double> numbers;
      std::size_t start = 0;
      for (;;) {
        const std::size_t space = text.find(' ', start);
        const std::string_view piece =
            text.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start);
        // A piece that is no number is dropped, including the empty one between two spaces, and
        // the numbers after it close up: "1 2 x 3 4" still gives two points.
        if (const std::optional<double> number = decimal(piece)) numbers.push_back(*number);
        if (space == std::string_view::npos) break;
        start = space + 1;
      }
      drawing::Stroke points;
      points.reserve(numbers.size() / 2);
      // Numbers pair up as x and y; an odd one at the end is left out, so "1 2 3" gives the single
      // point (1, 2).
      for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) points.push_back({numbers[i], numbers[i + 1]});
      strokes.push_back(std::move(points));
    }
  }
  // The surface divides every coordinate: only a positive, finite side is one.
  const auto side = [&](const char* key) {
    const auto found = ink.find(key);
    if (found == ink.end() || !found->is_number()) return 1.0;
    const double value = found->get<double>();
    // A side of 1 leaves the coordinates as they are when they are divided by it.
    return std::isfinite(value) && value > 0.0 ? value : 1.0;
  };
  return drawing::read(grid, strokes, side("width"), side("height"));
}

std::vector<DrawnLine> drawing_lines(const std::vector<drawing::Read>& readings, const std::vector<std::string>& above,
                                     const std::optional<std::string>& practice_point) {
  std::vector<NamedPoint> page;
  for (const std::string& line : above)
    if (std::optional<NamedPoint> point = named_point(line)) page.push_back(std::move(*point));
  // The practice's point goes in last, so a point the learner wrote is preferred when both would
  // fit.
  if (practice_point)
    if (std::optional<NamedPoint> point = named_point(*practice_point)) page.push_back(std::move(*point));

  std::vector<DrawnLine> lines;
  lines.reserve(readings.size());
  std::vector<std::string> taken;
  for (const drawing::Read& reading : readings) lines.push_back(drawn_line(reading, page, taken));

  // Points without a name do not read as named points and drop out here, so they never help to
  // name a line.
  std::vector<NamedPoint> drawn;
  for (const DrawnLine& line : lines)
    if (std::optional<NamedPoint> point = named_point(line.text)) drawn.push_back(std::move(*point));

  // There is exactly one line per reading, in the same order, so one index serves both lists.
  for (std::size_t i = 0; i < readings.size(); ++i)
    if (const auto* line = std::get_if<drawing::Read::Line>(&readings[i].value))
      lines[i].name = line_name(*line, page, drawn);
  return lines;
}

std::optional<double> coordinate(std::string_view text) {
  std::string plain(text);
  core::replace_all(plain, "\u2212", "-");
  core::replace_all(plain, ",", ".");
  const std::string_view written = plain;
  // Signs and commas are already plain here, so "−1,5" reads as -1.5 and "3/4" as 0.75. Only the
  // first slash divides: "1/2/3" leaves "2/3" below it, which is no decimal, and gives none.
  if (const std::size_t slash = written.find('/'); slash != std::string_view::npos) {
    const std::optional<double> top = decimal(lumaro::marking::trim(written.substr(0, slash)));
    const std::optional<double> bottom = decimal(lumaro::marking::trim(written.substr(slash + 1)));
    if (!top || !bottom) return std::nullopt;
    return *top / *bottom;
  }
  return decimal(lumaro::marking::trim(written));
}

}  // namespace lumaro::service::marking
