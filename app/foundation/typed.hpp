// A line the learner typed in a notebook, as the engine reads it.
//
// The keyboard's "+-", "+/-" and "!=" are read as ± and ≠ where they are
// clear, and left as written where they can also be the two signs they are
// made of ("4!=24" a factorial and an equals sign), by the rule every reader
// of typed lines uses (core/reading/keyboard.hpp): "x != 2" is x ≠ 2, never
// the factorial of x.
//
// A notebook is written in its notation row, while the engine reads numbers
// with a decimal point and separates a call's arguments with commas. Under a
// row whose decimal mark is a comma ("x = 2,0", "0,5", "-1,25") every comma
// between two digits is a decimal mark and becomes a point, except the commas
// between the arguments of a written mmc or mdc (as the corrector reads a
// page); where the row also lists with ";" ("mdc(84; 126)"), a semicolon
// between the arguments of a call becomes the engine's comma. Under a decimal
// point the text is read as it stands. Only the reading changes: the learner's
// text is kept as typed.
#pragma once

#include <string>
#include <string_view>

namespace lumaro::notation {
struct Notation;
}

namespace lumaro::foundation {

std::string typed_reading(std::string_view typed, const notation::Notation& row);
// Without a row, only the keyboard's signs are read.
std::string typed_reading(std::string_view typed, const notation::Notation* row);

}  // namespace lumaro::foundation
