// Spelled values: the one writer of the plain text that slip messages show.
//
// Texts are one line of school notation in UTF-8, never LaTeX, with brackets
// only where precedence needs them: "2x+1", "x·y", "√3/2", "sen 30°", "x≤3".
// Every expression of any kind and size is written; nothing here fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/notation/notation.hpp"
#include "core/scalar/expr.hpp"
#include "core/scalar/item.hpp"
#include "core/slip_kinds/kinds.hpp"

namespace lumaro::slips {

// Plain one-line text of an expression. `level` is the least binding strength
// the text must have to stand without brackets where it is put: 0 alone, 1 a
// term of a sum, 2 a factor, 3 a power's exponent side, 4 a power's base. A sum
// binds 1; products, quotients, negations, negative numbers and fractions 2;
// powers 3; everything else 4.
std::string spell(const scalar::Expr& expr, std::uint8_t level = 0);
// spell at level 0.
std::string written(const scalar::Expr& expr);
// Left side, sign and right side with nothing between them: "2x+1=5", "x≤3".
std::string written_relation(std::string_view op, const scalar::Expr& left, const scalar::Expr& right);
// A whole line: an "and" line joins its relations by "∧", any other by "∨".
std::string written_item(const scalar::ScalarItem& item);
// Whether a written LaTeX line shows both a plus-minus sign and a division, as
// a line in the form of the quadratic formula does.
bool written_with_formula(std::string_view line);
// Appends ("place", the place spelled alone) to the named values.
Named with_place(Named values, const scalar::Expr& place);
// A spelled text written in a row's notation, as a learner reads it there:
// the row's names of functions (also a name standing alone, as "sen" is
// "sin" in English) and letters of counts, its separator between the
// arguments of an mmc or mdc, of a count and of a point, its word after a
// percentage ("mmc(4,6)" is "lcm(4, 6)" in English and "mmc(4; 6)" in
// Portuguese, where "4,6" is a number; "(2;-3)" is "(2, -3)" in English).
// Everything else stays as spelled, the words some rules give as values
// ("mdc", "divide") among them; numbers the rules write with a decimal mark
// already have the row's.
std::string in_notation(std::string_view spelled, const notation::Notation& row);

}  // namespace lumaro::slips
