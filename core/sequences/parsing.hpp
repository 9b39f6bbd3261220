// Reading sequences written the way a school text writes them: a list of
// terms, an explicit rule (a_n = n^2 + 1) or a recurrence (a_0 = 1;
// a_{n+1} = 2a_n + 1), with parameter values (k = 3/4), in plain notation,
// Unicode subscripts or LaTeX from the math field.
//
// Arithmetic notation itself is read by the function parser; this module
// rewrites the sequence notation around it. A reference to an earlier term is
// rewritten into the marker PrevTerm<d> (d places back), which the function
// parser reads as a plain name and `function_expr` turns into a previous node;
// that is why "PrevTerm" may appear nowhere in what the learner writes.
//
// A term reference begins where the sequence name begins a token of its own:
// at the start, after a sign, bracket or space, or right after a number
// ("2a_n" is two times a_n). After a letter, "_" or a digit that ends a
// longer name it is part of that name ("ba_n", "x2a_n"), as the function
// parser's own tokens read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/functions/expression.hpp"
#include "core/sequences/evaluation.hpp"
#include "core/sequences/specification.hpp"

namespace lumaro::sequences::parsing {

inline constexpr std::size_t kMaxDefinitionBytes = 8192;

struct ParsedDefinition {
  Specification specification;
  std::string notation;
  Values values;
};

// Gathers Unicode subscripts into "_{...}", reads the minus sign and en dash
// as "-", and drops the LaTeX environments, "$" and "&" ("\\" becomes a line).
core::Result<std::string> normalise(std::string_view text);
// The index after a sequence name: its text and the bytes used.
core::Result<std::pair<std::string, std::size_t>> suffix(std::string_view text);
// The constant offset of an index text from the index name.
core::Result<std::int64_t> shift(std::string_view index_text, std::string_view index);
// One expression; `b` is the offset of the term it defines (a rule written
// for a_{n+b}), so its index is moved back by b.
core::Result<Expr> parse_expression(std::string_view text, std::string_view index, std::string_view name,
                                    std::int64_t b = 0);
core::Result<Expr> function_expr(const functions::expression::Expr& expression, std::string_view index);
// A real function's expression as a sequence expression in `index`.
core::Result<Expr> from_function(const functions::expression::Expr& expression, std::string_view index);
// `kind` is "terms", "explicit" or "recurrence".
core::Result<ParsedDefinition> parse_definition(std::string_view text, std::string_view name, std::string_view index,
                                                std::int64_t first, std::optional<std::int64_t> last,
                                                std::string_view kind);

}  // namespace lumaro::sequences::parsing
