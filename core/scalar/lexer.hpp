// The scalar lexer: one typed line (LaTeX, Unicode and Portuguese school
// notation mixed) to the flat list of tokens the parser reads.
//
// Three stages: the length check on the text as received (at most 1,024
// characters), normalisation (normalise.hpp), then one left-to-right scan.
// Words are tried as units first (sen, tg, log, mmc(…), comb(…), e^…); a word
// that forms no unit is read one letter at a time, so "xsen" is x then sen.
// Brackets are counted only to tell which commas separate the arguments of
// mmc/mdc and of counts; balance is the parser's business. Refusals carry a
// code and a message, never a position.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/failures/math_error.hpp"
#include "core/scalar/token.hpp"

namespace lumaro::scalar {

core::Result<std::vector<Token>> lex(std::string_view line);

// The length of the of-word ("de", "of") that stands at `position` and is not
// followed by a letter, or none.
std::optional<std::size_t> of_word_at(std::u32string_view chars, std::size_t position);

}  // namespace lumaro::scalar
