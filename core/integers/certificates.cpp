/*
 * Gives checks on a result object their building blocks: lookups that answer null instead of
 * throwing, a divisibility test and a `Reader` that turns each mismatch into a `fault`. The
 * `Reader` keeps only a reference, so the object must outlive it.
 */
#include "core/integers/certificates.hpp"

#include <string>

#include "core/integers/bounds.hpp"

namespace lumaro::integers::certificate {

std::unexpected<MathError> fault(std::string_view what) {
  return std::unexpected(MathError{"certificate_error", std::string(what)});
}

// The pointer leads into `object` itself and is good only while that is alive and unchanged.
const json::Value* member(const json::Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// Signs do not matter: −3 divides 6.
bool divides(const mpz_class& d, const mpz_class& n) {
  if (sgn(d) == 0) return sgn(n) == 0;
  return mpz_divisible_p(n.get_mpz_t(), d.get_mpz_t()) != 0;
}

core::Result<mpz_class> Reader::integer(std::string_view key) const {
  const json::Value* value = member(object_, key);
  if (value == nullptr || !value->is_string()) return fault("An integer of the result is missing: " + std::string(key) + ".");
  const std::string& text = value->get_ref<const std::string&>();
  // Printing the number back and comparing catches what GMP accepts but `decimal` never writes;
  // "-0" comes back as "0" and is refused.
  mpz_class n;
  // Canonical text only: GMP's reader alone would take "+5", " 5" or "007".
  if (text.empty() || mpz_set_str(n.get_mpz_t(), text.c_str(), 10) != 0 || decimal(n) != text)
    return fault("An integer of the result is not canonical decimal text: " + std::string(key) + ".");
  return n;
}

core::Result<void> Reader::rule(std::string_view rule) const {
  const json::Value* certificate = member(object_, "certificate");
  // A missing certificate and a missing rule both end as null, and so in the same fault.
  const json::Value* named = certificate != nullptr ? member(*certificate, "rule") : nullptr;
  if (named == nullptr || *named != rule) return fault("The certificate names another rule.");
  return {};
}

core::Result<void> Reader::text(std::string_view key, std::string_view text) const {
  const json::Value* value = member(object_, key);
  // A value that is not text compares unequal, so it needs no type test.
  if (value == nullptr || *value != text) return fault("The result's " + std::string(key) + " is wrong.");
  return {};
}

}  // namespace lumaro::integers::certificate
