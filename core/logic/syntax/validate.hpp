// Whether signatures, terms and formulas are admissible.
//
// The parser resolves names as it reads; records read from JSON are checked for
// form only. These validators decide whether such records may be computed
// with: a signature (at most 16 symbols with unique identities of 1 to 128
// bytes, distinct identifier names that are no reserved word, arities fit for
// their roles), a term and a formula against a signature that has passed
// validate_signature, with the proof parameters in scope. Symbols are looked up
// by id, never by name. A variable is admissible when an enclosing quantifier
// binds its id, or when a free-variable symbol has that id.
//
// The checks are pure and charge no budget; their own limits bound the work:
// 33 levels (0 to 32) and 128 visited nodes per check, formulas and terms
// counted together. Each answers success or the first failure.
#pragma once

#include <set>
#include <span>
#include <string>
#include <string_view>

#include "core/logic/error.hpp"
#include "core/logic/syntax/formula.hpp"
#include "core/logic/syntax/term.hpp"

namespace lumaro::logic::syntax {

// Parameter identities in scope, in byte order.
using ParameterIds = std::set<std::string, std::less<>>;

inline constexpr std::size_t kMaxSymbols = 16;
inline constexpr std::size_t kMaxIdBytes = 128;
inline constexpr std::size_t kMaxIdentifierBytes = 32;
inline constexpr std::size_t kMaxLevel = 32;
inline constexpr std::size_t kMaxNodes = 128;

// The seven words the lexer reads as keywords, which no symbol may be named.
inline constexpr std::string_view kReservedWords[] = {"not", "and", "or", "true", "false", "forall", "exists"};
bool reserved(std::string_view word);

// 1 to 32 bytes, an ASCII letter first, then ASCII letters, digits or
// underscores. Reserved words pass: they are the signature check's business.
bool identifier(std::string_view text);

Status validate_signature(std::span<const Symbol> signature);
Status validate_term(const Term& term, std::span<const Symbol> signature, const ParameterIds& parameters);
Status validate_formula(const Formula& formula, std::span<const Symbol> signature, const ParameterIds& parameters);

}  // namespace lumaro::logic::syntax
