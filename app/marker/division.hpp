// Division slips: what went wrong in a division with remainder whose numbers
// do not fit, named the way the slip finder names slips, so that the page can
// explain it like any other slip.
//
// Two slips are recognised: the right quotient with the remainder left out
// ("remainder-dropped", 17 : 5 = 3 where 3, resto 2 was due), and a quotient
// that lost a zero digit of long division ("quotient-zero", 1015 : 5 = 23
// where 203 was due). Each slip carries its named values and "right", the
// learner's line as it should have read. Everything here is pure: no slip is
// none, and nothing is reported.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/marker/records.hpp"
#include "core/json/json.hpp"
#include "core/notation/notation.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::service::marker {

// The slip of a written quotient and remainder of dividend : divisor; none
// when the four fit, a number is not whole, the divisor is zero, or the
// numbers fit neither slip.
std::optional<json::Value> division_slip(const Rational& dividend, const Rational& divisor,
                                         const Rational& quotient, const Rational& remainder);

// The dividend and divisor of the division written on line `at` (read as the
// marker reads every line); none when the line is no division of two numbers.
std::optional<std::pair<Rational, Rational>> division_at(const std::vector<LineIn>& lines, std::size_t at,
                                                         const notation::Notation& row);

// Sets a slip's "right" to the quotient alone when the remainder is "0", and
// otherwise to the quotient, ", resto " and the remainder.
void remainder_slip(json::Value& slip, std::string_view quotient, std::string_view remainder);

}  // namespace lumaro::service::marker
