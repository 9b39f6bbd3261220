#include "core/integers/cells.hpp"

#include <optional>
#include <string>

#include "core/integers/bounds.hpp"
#include "core/integers/operands.hpp"
#include "core/support/result.hpp"

namespace lumaro::integers {
namespace {

std::string_view cell_status(std::string_view code) {
  if (code == "missing_input") return "missingInput";
  if (code == "integer_required") return "incompatibleInput";
  if (code == "computation_limit") return "limitExceeded";
  if (code == "undefined_operation") return "undefined";
  return "unavailable";
}

// A JSON number holding a nonnegative whole value (never one written with a
// fraction part or an exponent, which the reader keeps as a float).
std::optional<std::uint64_t> row_count(const json::Value& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

}  // namespace

core::Result<Window> window(const json::Value& arguments) {
  Window out;
  if (const json::Value* offset = argument(arguments, "offset")) {
    if (!offset->is_string()) return std::unexpected(MathError{"integer_required", "Supply exact offset."});
    out.offset = LUMARO_TRY(integer(offset->get_ref<const std::string&>()));
  }
  const json::Value* count = argument(arguments, "count");
  const std::optional<std::uint64_t> read = count != nullptr ? row_count(*count) : std::nullopt;
  out.count = read.value_or(kDefaultWindowRows);
  // The range is judged first; an unreadable count stands as the default there.
  if (sgn(out.offset) < 0 || out.count > kMaxWindowRows)
    return std::unexpected(MathError{"window_limit", "Choose a nonnegative offset and at most 256 rows."});
  if (count != nullptr && !read) return std::unexpected(MathError{"window_limit", "Supply an integer row count."});
  return out;
}

json::Value cell(core::Result<mpz_class> outcome) {
  if (outcome) {
    const std::string text = decimal(*outcome);
    return {{"status", "exact"}, {"value", text}, {"latex", text}};
  }
  return {{"status", std::string(cell_status(outcome.error().code))},
          {"diagnostic", {{"code", std::string(outcome.error().code)}, {"message", outcome.error().message}}}};
}

}  // namespace lumaro::integers
