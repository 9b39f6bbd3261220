// One spelling of written mathematics.
//
// A learner's line reaches the marker as LaTeX from a recogniser or the math
// field, as typed plain text, or with Unicode signs pasted from elsewhere.
// `spell` rewrites all of them into one plain form, so that every pattern of
// the marker has a single spelling to recognise: no delimiters, sizing or
// spacing commands, "·" for every product sign, "-" for every minus, ≤ ≥ ≠ ∨ ∧
// as characters, superscript digits as "^", \frac{a}{b} as "a/b" (bracketed
// unless plain), \sqrt{…} as "√(…)", ^{…} and _{…} without braces, no space of
// any kind, and no ".", "," or ";" at either end.
//
// Everything here is a pure function of its text: nothing fails, nothing is
// kept between calls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

// The mathematical regions of a mixed text: \(…\), \[…\], $$…$$ and $…$ (no
// "$" or line break inside the last), in this order of preference; groups 1 to
// 4 hold the inside of the kind that matched.
const Pattern& REGION();

}  // namespace lumaro::marking::spelling
