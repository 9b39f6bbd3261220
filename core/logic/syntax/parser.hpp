// The formula parser: a learner's formula or term text, read against a
// signature into a Formula or a Term that refers to symbols and binders by
// identity only.
//
// Every name is resolved as it is read. Where a formula may stand, a name is a
// truth letter of the notation row (unless something else is named so or "("
// follows), a predicate of the signature, or the left side of an equality.
// Inside a term, a name is a bound variable (innermost quantifier first), then
// a proof parameter, then a symbol of the signature by name.
//
// Precedence, weakest first: "↔" (a chain of two is refused), "→" (to the
// right), "∨", "∧" (to the left), "¬" (one atom). A quantifier's body runs as
// far right as it can. Each quantifier gets the binder id prefix + ":b" +
// counter, in textual order from 0; display names may repeat or shadow.
//
// Limits of one parse: 32 nested formula parses, 128 syntax nodes (atoms, terms
// and binary connectives), term nesting to level 32, at most two arguments for
// a predicate. The parser validates the signature first but not its result:
// validate_formula judges that (its level limit is stricter for long
// left-grouped chains). Pure: parses may run on several threads at once.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/logic/error.hpp"
#include "core/logic/syntax/formula.hpp"
#include "core/logic/syntax/lexer.hpp"
#include "core/logic/syntax/term.hpp"
#include "core/notation/notation.hpp"

namespace lumaro::logic::syntax {

// Proof parameters in scope: display name to parameter id.
using ParameterNames = std::map<std::string, std::string, std::less<>>;

class Parser {
 public:
  Parser(std::vector<Token> tokens, const notation::Notation& notation, std::span<const Symbol> signature,
         const ParameterNames& parameters, std::string prefix);

  // A formula whose binary connectives bind at least `minimum` (1 to 5).
  Result<Formula> expr(int minimum);
  Result<Formula> atom();
  // A term at `level` (0 where it stands in a formula).
  Result<Term> term(std::size_t level);
  // The argument list of a predicate of `arity`.
  Result<std::vector<Term>> args(std::size_t arity);
  // Advances past the token at `position` when it equals `token`.
  bool take(const Token& token);

  bool at_end() const { return position >= tokens.size(); }

  std::vector<Token> tokens;
  std::vector<std::pair<std::string, std::string>> scope;  // (display name, binder id), innermost last
  const notation::Notation& notation;
  std::span<const Symbol> signature;
  const ParameterNames& parameters;
  std::string prefix;
  std::size_t position = 0;
  std::size_t fresh = 0;
  std::size_t nodes = 0;
  std::size_t depth = 0;

 private:
  const Token* peek() const { return at_end() ? nullptr : &tokens[position]; }
  Result<Formula> equality();
  Result<Formula> quantifier(Token::Kind kind);
  Status count_node();
  bool names_something(std::string_view word) const;
};

Result<Formula> parse_in(std::string_view text, std::span<const Symbol> signature, const ParameterNames& parameters,
                         std::string_view prefix, const notation::Notation& notation);
// parse_in with the row "pt" (truth letters "V" and "F").
Result<Formula> parse(std::string_view text, std::span<const Symbol> signature, const ParameterNames& parameters,
                      std::string_view prefix);
// One object term, with the row "pt" and the binder prefix "term".
Result<Term> parse_term(std::string_view text, std::span<const Symbol> signature, const ParameterNames& parameters);

}  // namespace lumaro::logic::syntax
