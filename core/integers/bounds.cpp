/*
 * Reads, prints and bounds GMP integers, answering either the value or a `MathError`. `integer`
 * checks the whole text before GMP converts it, then ends in `bounded`. The three range checks
 * take their argument by value and hand it back unchanged when it passes.
 */
#include "core/integers/bounds.hpp"

#include <algorithm>

namespace lumaro::integers {
namespace {

MathError bound_error(std::string_view code, std::string_view message) {
  return MathError{code, std::string(message)};
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// GMP reports a size of 1 for zero, hence the separate case.
std::size_t bit_length(const mpz_class& n) { return sgn(n) == 0 ? 0 : mpz_sizeinbase(n.get_mpz_t(), 2); }

std::string decimal(const mpz_class& n) { return n.get_str(10); }

core::Result<mpz_class> integer(std::string_view text) {
  const auto refused = [] {
    return std::unexpected(bound_error("integer_required", "Supply a signed decimal integer."));
  };
  // The length comes first, so that no overlong numeral is ever converted.
  if (text.empty() || text.size() > kMaxIntegerBytes) return refused();
  // In a text of signs alone the search finds nothing; the minimum turns that `npos` into the
  // length, so `digits` comes out empty and is refused.
  const std::size_t signs = std::min(text.find_first_not_of("+-"), text.size());
  const std::string_view digits = text.substr(signs);
  // "+-5" counts two signs and is refused here.
  if (signs > 1 || digits.empty() || !std::all_of(digits.begin(), digits.end(), is_ascii_digit)) return refused();

  mpz_class value;
  // Digits only, so GMP's reader (which would skip white space) sees nothing else.
  mpz_set_str(value.get_mpz_t(), std::string(digits).c_str(), 10);
  if (signs == 1 && text.front() == '-') value = -value;
  return bounded(std::move(value));
}

core::Result<mpz_class> bounded(mpz_class n) {
  // The sign does not count: 2^256 − 1 and its negative pass, 2^256 has 257 bits and fails.
  if (bit_length(n) > kValueBits)
    return std::unexpected(bound_error("computation_limit", "The exact result exceeds 256 bits."));
  return n;
}

core::Result<mpz_class> scratch(mpz_class n) {
  if (bit_length(n) > kScratchBits)
    return std::unexpected(bound_error("computation_limit", "The intermediate exceeds 512 bits."));
  return n;
}

core::Result<mpz_class> modulus(mpz_class m) {
  if (m < 1) return std::unexpected(bound_error("modulus_domain", "Choose a positive modulus."));
  return m;
}

json::Value exact(std::string_view kind, json::Value result) {
  result["kind"] = std::string(kind);
  result["status"] = "exact";
  return result;
}

}  // namespace lumaro::integers
