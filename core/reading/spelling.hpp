// One spelling of written mathematics.
//
// A learner's line reaches the marker as LaTeX from a recogniser or the math
// field, as typed plain text, or with Unicode signs pasted from elsewhere.
// `spell` rewrites all of them into one plain form, so that every pattern of
// the marker has a single spelling to recognise: no delimiters, sizing or
// spacing commands, "·" for every product sign, "-" for every minus, ≤ ≥ ≠ ∨ ∧
// as characters (and the keyboard's "+-", "+/-" and "!=" as ± and ≠ where
// they can be nothing else, keyboard.hpp), superscript digits as "^",
// \frac{a}{b} as "a/b" (bracketed unless plain), \sqrt{…} as "√(…)", ^{…} and
// _{…} without braces, no space of any kind but one that parts "! =" or "+ -",
// and no ".", "," or ";" at either end.
//
// Everything here is a pure function of its text: nothing fails, nothing is
// kept between calls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::marking {
class Pattern;
}

namespace lumaro::marking::spelling {

// The one spelling of a text.
std::string spell(std::string_view text);

// A space of written work: Unicode white space and the four information
// separators U+001C to U+001F, which recognisers leave between words.
bool is_space(char32_t c);

// The text without spaces (is_space) at either end; a view into the text.
std::string_view strip(std::string_view text);

// The brace group that opens at byte `start` (where the caller found a "{"):
// the text strictly inside it and the byte just after its closing "}". A group
// that never closes holds the whole rest of the text and ends at its end.
struct Group {
  std::string_view inner;
  std::size_t end = 0;
};
Group group(std::string_view text, std::size_t start);

// The text as it stands when it is plain (only ASCII letters and digits, ","
// and "."), otherwise in brackets; the empty text becomes "()".
std::string wrap(std::string_view text);
// The same for a denominator or an exponent, which stands bare only when it is
// one number (ASCII digits, "," and ".") or one ASCII letter: "1/2x" and
// "x^2n" would be read as (1/2)·x and x²·n.
std::string wrap_operand(std::string_view text);

// The spelling of a text that grows by pieces joined with one space (the
// tokens of a statement, as it takes in the next piece or the line below),
// for the two questions the choice asks of it after every piece, answered
// without spelling the whole text again: whether spell(text) ends with one of
// "(", "+", "-", ":", "=", "·", and whether it is one equation. It keeps the
// text as it stands before the brace rewrites (which are the same for the
// whole as for its pieces put together, but for a backslash that takes the
// joining space) and the braces still open, which tell how the rewrites end
// the text.
class Growing {
 public:
  void append(std::string_view piece);
  bool ends_open() const;
  // Exactly one "=" and none of "≠", "≤", "≥", "<", ">".
  bool is_equation() const;

 private:
  enum class Kind : unsigned char { Plain, Mark, Numerator, Denominator };
  // A "{" not yet closed, with what the groups under it hold. Fractions are
  // named by their position plus one (0 for none).
  struct Open {
    Kind kind = Kind::Plain;
    std::size_t fraction = 0;
    std::size_t marks = 0;             // roots, powers and indices open here or below
    std::size_t last_denominator = 0;  // the last fraction whose denominator is open here or below
    std::size_t last_numerator = 0;    // the last fraction whose numerator is open here or below
  };
  void read(std::size_t at);

  std::string plain_;
  bool takes_a_space_ = false;  // plain_ ends with a backslash that a next piece's space takes
  std::vector<Open> open_;
  std::size_t numerator_closed_ = 0;  // a fraction whose numerator closes on the last character
  std::size_t stops_ = 0;             // the last fraction that stops the rewriting
  std::size_t equals_ = 0;
  std::size_t others_ = 0;
};

// The mathematical regions of a mixed text: \(…\), \[…\], $$…$$ and $…$ (no
// "$" or line break inside the last), in this order of preference; groups 1 to
// 4 hold the inside of the kind that matched.
const Pattern& REGION();

// The regions REGION finds one after another from the start of the text, each
// with its kind (the group, 1 to 4) and its inside. Read in one pass: searched
// match by match, a region that opens and never closes would be looked for to
// the end of the text again at every later region.
struct Region {
  std::size_t start = 0;
  std::size_t end = 0;
  int kind = 0;
  std::string_view inside;
};
std::vector<Region> regions(std::string_view text);

}  // namespace lumaro::marking::spelling
