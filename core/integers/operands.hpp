// The operands of an integer operation.
//
// An operation names its operands in its JSON arguments: an input key ("a",
// "b", "m", "n") holds the identifier of one of the Numbers item's named
// inputs, whose captured cell supplies the value; a value key ("start",
// "exponent") holds the decimal text itself. Input cells are the JSON object
// that maps each identifier to its cell ({"status": "exact", "value", "latex"}
// or {"status", "diagnostic": {"code", "message"}}); an input that holds no
// exact integer fails the operation with the reason its cell gives.
#pragma once

#include <string_view>

#include <gmpxx.h>

#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::integers {

// The integer behind the input that arguments[key] names.
core::Result<mpz_class> input(const json::Value& cells, const json::Value& arguments, std::string_view key);
// The integer arguments[name] gives as decimal text.
core::Result<mpz_class> field(const json::Value& arguments, std::string_view name);

// arguments[key], or nothing when the arguments are no object or lack the key.
const json::Value* argument(const json::Value& arguments, std::string_view key);

}  // namespace lumaro::integers
