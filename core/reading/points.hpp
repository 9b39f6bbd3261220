// Written points: «A = (2; −1)», «A(2, 3)», «(1,5; 2)».
//
// A line is a point only when the whole of it is one: an optional capital
// letter for its name (with or without "="), and two coordinates in brackets,
// each a signed whole number, decimal or fraction in the notation's decimal
// mark. Under a decimal comma the comma separates the coordinates only of a
// point with whole coordinates; any other point separates them with ";".
// The coordinates stay texts; each caller converts them its own way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumaro::notation {
struct Notation;
}
namespace lumaro::marking {
class Pattern;
}

namespace lumaro::marking::reading {

struct Point {
  std::string x;
  std::string y;
  std::optional<std::string> name;

  bool operator==(const Point&) const = default;
};

// The point the whole text is, under the notation's decimal mark.
std::optional<Point> point_of_in(std::string_view text, const notation::Notation& row);
// The same under the Portuguese row.
std::optional<Point> point_of(std::string_view text);

// The patterns; the pair pattern is kept once per kind of decimal mark.
const Pattern& PAIR(bool decimal_comma);
const Pattern& NUMBER(bool decimal_comma);
const Pattern& WHOLE();

}  // namespace lumaro::marking::reading
