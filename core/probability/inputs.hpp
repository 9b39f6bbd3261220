// The input values of a probability model and the exact numbers they carry.
//
// A model names its numbers by input identity; the values come separately as
// a JSON object from identity to input cell: {"status": "exact", "value":
// text} or {"status": "missingInput" | "incompatibleInput", "diagnostic":
// {"code", "message"}}. `input` reads one cell, `parse` the exact number text
// (an integer, a fraction or a terminating decimal), `cell` writes a cell back
// and `literal` gives a number's canonical text. `key` is the canonical key of
// a JSON value by which outcomes, rows and member values are compared.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::probability {

// A JSON object from input identity to input cell.
using InputValues = json::Value;

// Compact JSON text with every object's members in ascending byte order.
std::string key(const json::Value& value);
// Reads an exact number: trimmed, 1 to 160 bytes, a fraction or a decimal.
core::Result<Rational> parse(std::string_view text);
// The exact value of one input, or why there is none.
core::Result<Rational> input(const InputValues& values, std::string_view id);
// The canonical text of an exact number ("3", "-1/4").
core::Result<std::string> literal(std::string_view text);
// The input cell of a value or of the failure that stands for it.
json::Value cell(const core::Result<Rational>& value);
// n/1.
Rational rat(std::uint64_t n);
// The failure of every structural refusal of the probability engine.
MathError invalid(std::string_view message);

}  // namespace lumaro::probability
