#include "core/counting/inputs.hpp"

#include "core/integers/literal.hpp"
#include "core/support/result.hpp"

namespace lumaro::counting {
namespace {

constexpr std::size_t kMaxDigits = 78;  // the width of 2^256 - 1

MathError not_decimal() {
  return MathError{"nonnegative_integer_required", "Use an exact nonnegative decimal integer."};
}

}  // namespace

core::Result<BigUint> integer(std::string_view text) {
  // The byte bound comes first: no value is computed for an overlong text.
  if (text.empty() || text.size() > kMaxDigits) return std::unexpected(not_decimal());
  for (const char c : text)
    if (c < '0' || c > '9') return std::unexpected(not_decimal());
  BigUint value(std::string(text), 10);
  if (mpz_sizeinbase(value.get_mpz_t(), 2) > 256 && value != 0)
    return std::unexpected(MathError{"computation_limit", "The integer exceeds 256 bits."});
  return value;
}

core::Result<std::string> literal(std::string_view text) {
  const std::string canonical = LUMARO_TRY(integers::literal(text));
  const BigUint value = LUMARO_TRY(integer(canonical));
  return decimal(value);
}

json::Value cell(core::Result<BigUint> value) {
  json::Value out = json::Value::object();
  if (value) {
    out["status"] = "exact";
    out["value"] = decimal(*value);
    return out;
  }
  const MathError& error = value.error();
  out["diagnostic"] = json::Value{{"code", std::string(error.code)}, {"message", error.message}};
  out["status"] = error.code == "missing_input" ? "missingInput" : "incompatibleInput";
  return out;
}

std::string decimal(const BigUint& value) { return value.get_str(10); }

// GMP's unsigned long is the machine word here, so a word goes in and out
// of a big integer directly rather than through an export or import.
static_assert(sizeof(unsigned long) == sizeof(std::uint64_t));

std::optional<std::uint64_t> word(const BigUint& value) {
  if (mpz_sgn(value.get_mpz_t()) < 0 || !mpz_fits_ulong_p(value.get_mpz_t())) return std::nullopt;
  return static_cast<std::uint64_t>(mpz_get_ui(value.get_mpz_t()));
}

BigUint big(std::uint64_t value) {
  BigUint out;
  mpz_set_ui(out.get_mpz_t(), static_cast<unsigned long>(value));
  return out;
}

BigUint power_of_two(unsigned bits) {
  BigUint out;
  mpz_ui_pow_ui(out.get_mpz_t(), 2, bits);
  return out;
}

}  // namespace lumaro::counting
