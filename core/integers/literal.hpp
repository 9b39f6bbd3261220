// Reading an integer a learner or the tutor typed.
//
// A literal may be plain ("1 000 000", "−12" with the minus sign U+2212) or
// wrapped in one LaTeX notation wrapper ($…$, $$…$$, \(…\), \[…\]), with
// \left and \right, outer parentheses and a \frac or \dfrac whose value is a
// whole number. What it denotes goes through the exact rationals, so "4/2" and
// "3.0" are integers and "3.5" is refused for not being one; the numerals
// inside a literal keep the rational reader's own bounds (80 characters).
#pragma once

#include <string>
#include <string_view>

#include "core/failures/math_error.hpp"

namespace lumaro::integers {

// The canonical decimal text of the integer a literal denotes.
core::Result<std::string> literal(std::string_view text);

}  // namespace lumaro::integers
