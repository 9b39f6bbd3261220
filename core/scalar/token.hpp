// The tokens of the scalar notation.
//
// A Token is one of 32 kinds; the payload fields that a kind does not use stay
// at their defaults, so two tokens are equal exactly when their kinds and the
// payloads of that kind are equal. Names of Trig, Constant, Function and Count
// tokens are static texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumaro::scalar {

struct Token {
  enum class Kind : std::uint8_t {
    Number,        // text: digits and "."
    Letter,        // letter: an ASCII letter or α β γ θ λ μ φ ω
    Plus,
    Minus,
    Times,         // * · × and an of-word after a percentage
    Divide,        // ÷ and ":" as a ratio
    Slash,
    Caret,
    Open,          // ( {
    Close,         // ) }
    Relation,      // text: "eq" "ne" "lt" "gt" "le" "ge"
    Fraction,      // \frac
    And,
    Or,
    Sqrt,
    Common,        // greatest: mdc (true) or mmc
    Separator,     // a comma inside the brackets of mmc/mdc or a count
    Percent,
    Bar,
    Trig,          // name: "sen" "cos" "tg"
    Degree,
    Derivative,    // count: the order; letter: the variable
    Prime,         // count: how many
    Differential,  // letter: the variable, 0 for d(…)
    Minutes,
    Seconds,
    Constant,      // name: "pi" "e"
    Function,      // name: "ln" "log" "logb" "exp" "sec" "cosec" "cotg" "arcsen" "arccos" "arctg"
    Root,          // index: 3 to 64
    Factorial,
    Count,         // name: "comb" "arr" "arr_rep"
    Ellipsis,
  };

  Kind kind = Kind::Number;
  std::string text;
  std::string_view name;
  char32_t letter = 0;
  std::uint32_t index = 0;
  std::uint8_t count = 0;
  bool greatest = false;

  static Token of(Kind kind) { return Token{.kind = kind}; }

  bool is(Kind k) const { return kind == k; }
  friend bool operator==(const Token&, const Token&) = default;
};

// A readable form for tests and messages of tools: "Number(12)", "Letter(x)",
// "Open", "Common(mdc)", "Trig(sen)", "Prime(2)", "Differential", ...
std::string describe(const Token& token);

}  // namespace lumaro::scalar
