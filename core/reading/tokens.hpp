// Tokens of a recognised line and the classes of a statement.
//
// The choice works on tokens: a stretch of LaTeX is cut where text boxes,
// upright words, spacing and arrows stand, so that the mathematics between them
// comes apart from what surrounds it. The three tests below class what a
// statement is: an equation, a bare mention of a letter or number, or an
// interval of angles.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/reading/choice_records.hpp"

namespace lumaro::marking {
class Pattern;
}

namespace lumaro::marking::choice {

struct Tokens {
  // The tokens of a stretch of LaTeX, each numbered from the reading's running
  // counter (advanced in place) and placed at `place`.
  static std::vector<Token> cut(std::uint64_t& counter, std::string_view stretch, const Place& place);
};

// Whether the text, spelled, is one equation: exactly one "=" and no other
// relation sign.
bool is_equation(std::string_view text);
// A bare letter or number, written alone.
bool is_mention(const Statement& statement);
// An interval of angles, «[0, 2π]» or «x ∈ ]0; 360°[».
bool is_interval(const Statement& statement);

// The patterns of the choice, compiled on first use.
const Pattern& CUT();
const Pattern& WRAPPER();
const Pattern& LETTER_OR_NUMBER();
const Pattern& WORD();
const Pattern& ENVIRONMENT();
const Pattern& LABEL();
const Pattern& DIGIT();
const Pattern& LETTER();
const Pattern& MENTION();
const Pattern& INTERVAL();

}  // namespace lumaro::marking::choice
