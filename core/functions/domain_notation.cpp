// The typed syntax of real domains.
//
// The syntax is read by splitting on a few fixed separators, never by a
// grammar: ";" and "∪" separate intervals, "," separates the two ends of an
// interval and the points of an exclusion list. An end or a point can
// therefore never contain a comma; notation that needs one (log(2, 8)) has no
// place in a domain. Every value is evaluated exactly as soon as it is read,
// so the domain holds values, not the learner's notation.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/functions/domain.hpp"
#include "core/functions/evaluate.hpp"
#include "core/functions/parser.hpp"
#include "core/support/text.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::functions::domain {
namespace notation {

[[gnu::cold]] std::unexpected<MathError> refuse(std::string_view message) {
  return std::unexpected(MathError{"invalid_domain", std::string(message)});
}

std::string_view trimmed(std::string_view text) { return core::trim_white_space(text); }

// Split at every occurrence of any separator; a separator at the end leaves
// an empty last part.
std::vector<std::string_view> split(std::string_view text, std::initializer_list<std::string_view> separators) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t width = 0;
    for (std::string_view s : separators)
      if (text.substr(at).starts_with(s)) {
        width = s.size();
        break;
      }
    if (width == 0) {
      ++at;
      continue;
    }
    parts.push_back(text.substr(start, at - start));
    at += width;
    start = at;
  }
  parts.push_back(text.substr(start));
  return parts;
}

core::Result<Expr> value(std::string_view text, algebra::Budget& budget) {
  const Expr read = LUMARO_TRY(parser::parse(text));
  return expression::evaluate(read, expression::Bindings{}, budget);
}

bool infinite(std::string_view end) { return end == "inf" || end == "-inf" || end == "+inf"; }

core::Result<RealDomain> parse_text(std::string_view raw, algebra::Budget& budget);

core::Result<RealDomain> with_exclusions(std::string_view text, std::size_t at, algebra::Budget& budget) {
  if (at + 2 >= text.size() || !text.ends_with('}')) return refuse("Close the domain exclusions with }.");
  RealDomain out = LUMARO_TRY(parse_text(text.substr(0, at), budget));
  const std::string_view body = text.substr(at + 2, text.size() - at - 3);
  for (std::string_view piece : split(body, {";"})) {
    piece = trimmed(piece);
    if (piece.empty()) continue;
    if (piece.size() >= 8 && piece.starts_with("period(") && piece.ends_with(')')) {
      const std::string_view inside = piece.substr(7, piece.size() - 8);
      const auto comma = inside.find(',');
      if (comma == std::string_view::npos) return refuse("Use period(offset,positive-period).");
      Expr offset = LUMARO_TRY(value(inside.substr(0, comma), budget));
      Expr period = LUMARO_TRY(value(inside.substr(comma + 1), budget));
      out.periodic_exclusions.push_back(PeriodicExclusion{std::move(offset), std::move(period)});
      continue;
    }
    for (std::string_view point : split(piece, {","}))
      out.excluded_points.push_back(LUMARO_TRY(value(point, budget)));
  }
  LUMARO_CHECK(out.validate(budget));
  return out;
}

core::Result<RealDomain> union_of_intervals(std::string_view text, algebra::Budget& budget) {
  RealDomain out;
  for (std::string_view component : split(text, {"\u222A", ";"})) {
    component = trimmed(component);
    if (component.size() < 5) return refuse("Use R, empty, or intervals such as [-pi/2,pi/2].");
    const char open = component.front();
    const char close = component.back();
    if ((open != '[' && open != '(') || (close != ']' && close != ')'))
      return refuse("Specify open or closed interval endpoints.");
    const std::string_view inside = component.substr(1, component.size() - 2);
    const auto comma = inside.find(',');
    if (comma == std::string_view::npos) return refuse("Separate the interval endpoints with a comma.");
    const std::string_view lower = trimmed(inside.substr(0, comma));
    const std::string_view upper = trimmed(inside.substr(comma + 1));
    if (lower == "inf" || lower == "+inf" || upper == "-inf")
      return refuse("Infinity must be on its corresponding side.");
    Interval interval;
    if (!infinite(lower)) interval.lower = Box<Expr>(LUMARO_TRY(value(lower, budget)));
    if (!infinite(upper)) interval.upper = Box<Expr>(LUMARO_TRY(value(upper, budget)));
    interval.lower_closed = open == '[';
    interval.upper_closed = close == ']';
    out.intervals.push_back(std::move(interval));
  }
  LUMARO_CHECK(out.validate(budget));
  return out;
}

core::Result<RealDomain> parse_text(std::string_view raw, algebra::Budget& budget) {
  std::string text(trimmed(raw));
  core::replace_all(text, "\u211D", "R");
  core::replace_all(text, "\u221E", "inf");
  if (text == "R") return RealDomain::all();
  if (text == "{}" || text == "\u2205" || text == "empty") return RealDomain{};
  if (const auto at = text.find("\\{"); at != std::string::npos) return with_exclusions(text, at, budget);
  constexpr std::string_view kExcept = "R except ";
  if (text.starts_with(kExcept)) return parse_text("R\\{" + text.substr(kExcept.size()) + "}", budget);
  return union_of_intervals(text, budget);
}

}  // namespace notation

core::Result<RealDomain> RealDomain::parse(std::string_view text, algebra::Budget& budget) {
  return notation::parse_text(text, budget);
}

}  // namespace lumaro::functions::domain
