// Small text services of the claim reader: the claims a statement makes, an
// exact number written back as a learner would write it, a line put into
// another line's letter, two lines written alike, the practised text the
// reader may use, and the record naming the parabola a formula belongs to.
//
// All are pure: no state, nothing reported; a text that does not fit gives
// nothing (or false, or no pieces).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/drawing/equations.hpp"
#include "core/json/json.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::service::marker {

// The claims of a statement, cut at the commas and semicolons outside
// brackets; a comma before a digit is a decimal comma (or separates numbers of
// one list) and stays. Trimmed, empty pieces left out.
std::vector<std::string> statement_pieces(std::string_view text);

// "3", "-3/4": the numerator alone when the denominator is 1.
std::string plain(const rational::Rational& value);

// `a` written in `b`'s letter: when each reads with exactly one letter, the two
// differ, and `a` does not already hold `b`'s letter. Words and commands of
// the notation that happen to hold the letter ("tg", "\sqrt") are kept.
std::optional<std::string> renamed(std::string_view a, std::string_view b);

// Both read, and say the same up to how sums and products were grouped.
bool written_alike(std::string_view a, std::string_view b);

// The exercise's text unless it joins several claims with "∧".
std::optional<std::string> practised_text(const std::optional<std::string>& text);

// {"function": the quadratic's text, "kind": kind, "lines": [line] or []}.
json::Value formula_of(std::string_view kind, std::optional<std::size_t> line, const drawing::Quadratic& quadratic);

}  // namespace lumaro::service::marker
