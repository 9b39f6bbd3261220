/*
 * Fetches integer operands from JSON, either written directly in the arguments or held in a cell
 * that an argument names. Both routes accept only strings and leave the numeral itself to
 * integer(), and lookups share one helper that reports absence as null.
 */
#include "core/integers/operands.hpp"

#include <string>

#include "core/integers/bounds.hpp"

namespace lumaro::integers {

// The pointer refers into the given object, so it lasts only while that object is alive and
// unmodified. A value that is not an object counts as lacking the key.
const json::Value* argument(const json::Value& arguments, std::string_view key) {
  if (!arguments.is_object()) return nullptr;
  const auto found = arguments.find(key);
  return found == arguments.end() ? nullptr : &*found;
}

core::Result<mpz_class> field(const json::Value& arguments, std::string_view name) {
  const json::Value* value = argument(arguments, name);
  if (value == nullptr || !value->is_string())
    return std::unexpected(MathError{"integer_required", "Supply exact " + std::string(name) + "."});
  return integer(value->get_ref<const std::string&>());
}

// Two lookups: with arguments {"a": "c1"}, key "a" yields "c1", which then selects the cell of
// that name.
core::Result<mpz_class> input(const json::Value& cells, const json::Value& arguments, std::string_view key) {
  const json::Value* identifier = argument(arguments, key);
  if (identifier == nullptr || !identifier->is_string())
    return std::unexpected(MathError{"input_required", "Choose input " + std::string(key) + "."});
  const json::Value* cell = argument(cells, identifier->get_ref<const std::string&>());
  if (cell == nullptr) return std::unexpected(MathError{"input_required", "Choose an input from this Numbers item."});

  const json::Value* status = argument(*cell, "status");
  // The value is read only under status "exact"; a cell with no status falls through to the
  // refusal below even if it has a value.
  if (status != nullptr && *status == "exact") {
    const json::Value* value = argument(*cell, "value");
    if (value == nullptr || !value->is_string())
      return std::unexpected(MathError{"integer_required", "Supply exact value."});
    return integer(value->get_ref<const std::string&>());
  }

  // The cell already says why it holds no integer; that reason is the failure.
  const std::string_view code = status != nullptr && *status == "missingInput" ? "missing_input" : "integer_required";
  const json::Value* diagnostic = argument(*cell, "diagnostic");
  const json::Value* message = diagnostic != nullptr ? argument(*diagnostic, "message") : nullptr;
  if (message != nullptr && message->is_string())
    return std::unexpected(MathError{code, message->get_ref<const std::string&>()});
  return std::unexpected(MathError{code, "This input needs an exact integer."});
}

}  // namespace lumaro::integers
