// Small written forms that the marker treats specially: a product of factors
// set equal to zero (each factor is judged as a case of its own), a written
// number (as the exact wire form of a rational), a check line in which a value
// is put into the sides of an equation («x = 3 : 2·3 + 1 = 7»), and whether a
// text uses a letter as a symbol of its own.
//
// The readers answer none when a text is not of their kind; nothing fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"

namespace lumaro::marking {
class Pattern;
}
namespace lumaro::json {
struct Record;
}

namespace lumaro::marking::forms {

// A written check: the letter given a value, the value as written (a signed
// whole number, decimal with point or comma, or fraction), and the sides that
// follow the ":" in order, trimmed, at least one and none empty.
struct Check {
  std::string symbol;
  std::string value;
  std::vector<std::string> chain;

  static const json::Record& json_record();
  bool operator==(const Check&) const = default;
};

// The factors (two or more, in the order written) of a product set equal to
// zero; numeric coefficients and exponents are dropped.
std::optional<std::vector<std::string>> factors_of(std::string_view text);

// {"numerator", "denominator"} of decimal texts when the whole trimmed text is
// one written number; the fraction is left unreduced («0,50» is 50/100).
// Numbers beyond 128 bits and a zero denominator give none.
std::optional<json::Value> rational_of(std::string_view text);

// Whether the text holds the letter (the first character of `letter`) with no
// letter on either side of it.
bool holds_letter(std::string_view text, std::string_view letter);

std::optional<Check> check_of(std::string_view text);

// The patterns, compiled on first use.
const Pattern& RATIONAL();
const Pattern& CHECK();

}  // namespace lumaro::marking::forms
