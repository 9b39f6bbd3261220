// The keyboard's ways of writing two signs: "+-" and "+/-" for "±", "!=" for
// "≠".
//
// A desktop keyboard has neither sign, so a learner types them so. Right
// after the end of an operand (a letter, a digit, a superscript or subscript
// digit, a closing bracket or bar, a factorial, a degree, a percent, a prime)
// "+-" and "!=" can also be the two signs they are made of: "-3+-2" a plus
// and a negative number, "35°+-5°" a plus and a negative angle, "4!=24" a
// factorial and an equals sign. Anywhere else, and "+/-" anywhere, they are
// the signs the learner meant. A text is read either with every keyboard sign
// taken as the sign, or with those in doubt left as written; the two
// readings are the same text when none is in doubt. Every reader of typed
// lines reads them with this rule, and the front end draws them by the same
// cases (tests/cases/keyboard_signs.json).
#pragma once

#include <string>
#include <string_view>

namespace lumaro::marking::keyboard {

enum class Doubtful : unsigned char {
  AsSigns,    // "+-" and "!=" after an operand are ± and ≠ too
  AsWritten,  // they stay as written
};

// The text with its keyboard signs written as the signs.
std::string signs_read(std::string_view text, Doubtful doubtful);

// The text read as written with each sign in doubt set apart into the two
// signs it is made of ("x=4+-1" is "x=4+ -1", "3!=5" is "3! =5"): it means
// what the text read as written means, and no reader takes it for ± or ≠.
// The marker names so a line in doubt that it judged as written.
std::string written_apart(std::string_view text);

// Whether the text holds a "+-" or "!=" right after an operand.
bool in_doubt(std::string_view text);

}  // namespace lumaro::marking::keyboard
