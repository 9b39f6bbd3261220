// Reading an authored statement into its meaning.
//
// A statement is read by the interpreter like any typed line, then taken as a
// plain expression, a relation, a function definition or a scalar definition.
#pragma once

#include <string>
#include <string_view>

#include "core/algebra/meaning.hpp"

namespace lumaro::algebra {

// "!=", the keyboard's way of writing "≠", written "≠". Every one is, unless
// `literal` answers true for the text before its "!": that "!" then stays
// (a factorial) and so does the "=" after it. A statement reads them all.
std::string not_equal_typed(std::string_view text, bool (*literal)(std::string_view before) = nullptr);

// Reads one authored statement under the symbol prefix `prefix`. A function
// definition's argument is renamed into `bound_prefix`. With `definition` set
// (or when the text writes ":=" or "\coloneqq") a relation must be symbol =
// value and becomes a scalar definition ("definition_required" otherwise).
// Relations joined by "and"/"or" are refused with "relation_unavailable".
core::Result<Meaning> parse(std::string_view text, std::string_view prefix, std::string_view bound_prefix,
                            bool definition);

}  // namespace lumaro::algebra
