#include "core/integers/claims.hpp"

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <gmpxx.h>

#include "core/integers/arithmetic.hpp"
#include "core/integers/bounds.hpp"
#include "core/integers/congruence.hpp"
#include "core/integers/euclid.hpp"
#include "core/integers/operands.hpp"
#include "core/integers/primality.hpp"
#include "core/support/result.hpp"
#include "core/json/members.hpp"

namespace lumaro::integers::claims {
namespace {

// What a decided claim found: whether it holds, and what shows it.
struct Verdict {
  bool established;
  json::Value evidence;
};

std::unexpected<MathError> malformed(std::string_view message) {
  return std::unexpected(MathError{"invalid_claim", std::string(message)});
}

// One claim being checked: its operands come from the item's inputs, its
// stated values from the claim itself.
struct Claim {
  const json::Value& cells;
  const json::Value& claim;
  algebra::Budget& budget;

  core::Result<mpz_class> in(std::string_view key) const { return input(cells, claim, key); }
  core::Result<mpz_class> modulus_in(std::string_view key) const {
    mpz_class m = LUMARO_TRY(in(key));
    return modulus(std::move(m));
  }
  core::Result<mpz_class> stated(std::string_view key) const { return field(claim, key); }
  // claim["holds"], the stated truth of a relation.
  core::Result<bool> holds() const {
    const json::Value* value = argument(claim, "holds");
    if (value == nullptr || !value->is_boolean())
      return std::unexpected(MathError{"claim_required", "State true or false for this relation."});
    return value->get<bool>();
  }
  // The "kind" of claim["candidate"] when it is one of `kinds`.
  core::Result<std::string_view> candidate(std::initializer_list<std::string_view> kinds,
                                           std::string_view refusal) const {
    const json::Value* candidate = argument(claim, "candidate");
    const json::Value* kind = candidate != nullptr ? argument(*candidate, "kind") : nullptr;
    if (kind != nullptr && kind->is_string())
      for (const std::string_view k : kinds)
        if (*kind == k) return k;
    return malformed(refusal);
  }
  const json::Value& candidate_object() const { return *argument(claim, "candidate"); }
};

core::Result<Verdict> division_claim(const Claim& c) {
  const mpz_class a = LUMARO_TRY(c.in("a"));
  const mpz_class b = LUMARO_TRY(c.in("b"));
  const Division d = LUMARO_TRY(division(a, b));
  const mpz_class q = LUMARO_TRY(c.stated("q"));
  const mpz_class r = LUMARO_TRY(c.stated("r"));
  return Verdict{q == d.q && r == d.r, {{"expectedQ", decimal(d.q)}, {"expectedR", decimal(d.r)}}};
}

// a divides b; only zero is divisible by zero.
core::Result<Verdict> divisibility_claim(const Claim& c) {
  const mpz_class a = LUMARO_TRY(c.in("a"));
  const mpz_class b = LUMARO_TRY(c.in("b"));
  const bool holds = LUMARO_TRY(c.holds());
  const bool truth = sgn(a) == 0 ? sgn(b) == 0 : sgn(modulo(b, abs(a))) == 0;
  return Verdict{truth == holds, {{"holds", truth}}};
}

core::Result<Verdict> congruence_claim(const Claim& c) {
  const mpz_class a = LUMARO_TRY(c.in("a"));
  const mpz_class b = LUMARO_TRY(c.in("b"));
  const bool holds = LUMARO_TRY(c.holds());
  const mpz_class m = LUMARO_TRY(c.modulus_in("m"));
  const bool truth = sgn(modulo(a - b, m)) == 0;
  return Verdict{truth == holds, {{"holds", truth}}};
}

// The gcd, or the lcm when `lcm`, against Euclid's whole result.
core::Result<Verdict> euclid_claim(const Claim& c, bool lcm) {
  const mpz_class a = LUMARO_TRY(c.in("a"));
  const mpz_class b = LUMARO_TRY(c.in("b"));
  json::Value found = LUMARO_TRY(euclid_result(a, b, c.budget));
  // An lcm beyond the bound is a cell without a value: the claim cannot be
  // decided, exactly as if its own value were missing.
  const mpz_class computed = LUMARO_TRY(lcm ? field(found["lcm"], "value") : field(found, "gcd"));
  const mpz_class value = LUMARO_TRY(c.stated("value"));
  return Verdict{value == computed, std::move(found)};
}

// Only the identity a·u + b·v = value is at stake, not whether value is the gcd.
core::Result<Verdict> bezout_claim(const Claim& c) {
  const mpz_class a = LUMARO_TRY(c.in("a"));
  const mpz_class b = LUMARO_TRY(c.in("b"));
  const mpz_class u = LUMARO_TRY(c.stated("u"));
  const mpz_class v = LUMARO_TRY(c.stated("v"));
  mpz_class s = LUMARO_TRY(scratch(a * u + b * v));
  s = LUMARO_TRY(bounded(std::move(s)));
  const mpz_class value = LUMARO_TRY(c.stated("value"));
  return Verdict{value == s, {{"reconstruction", decimal(s)}, {"scope", "identity"}}};
}

// The representative must be the least nonnegative one: 12 is congruent to
// the inverse 5 of 3 modulo 7, yet it is not what the inverse is.
core::Result<Verdict> inverse_claim(const Claim& c) {
  const mpz_class a = LUMARO_TRY(c.in("a"));
  const mpz_class m = LUMARO_TRY(c.modulus_in("m"));
  json::Value found = LUMARO_TRY(inverse(a, m, c.budget));
  const std::string_view kind =
      LUMARO_TRY(c.candidate({"value", "none"}, "Supply an inverse representative or choose none."));
  if (kind == "none") return Verdict{found["exists"] == false, std::move(found)};
  const mpz_class x = LUMARO_TRY(field(c.candidate_object(), "value"));
  const bool holds = found["exists"] == true && found["value"] == decimal(x);
  return Verdict{holds, std::move(found)};
}

// unit · ∏ base^exponent against n; with `prime`, every base must also be
// certified prime, and the certificates become the evidence.
core::Result<Verdict> factor_claim(const Claim& c, std::string_view kind, bool prime_bases) {
  const mpz_class n = LUMARO_TRY(c.in("n"));
  const std::optional<std::int64_t> unit = json::int64_of(argument(c.claim, "unit"));
  if (unit != 1 && unit != -1) return malformed("The sign unit is 1 or -1.");
  const json::Value* factors = argument(c.claim, "factors");
  if (factors == nullptr || !factors->is_array() || factors->size() > kMaxFactors)
    return malformed("Supply at most 256 factors.");

  mpz_class product = 1, previous = 1;
  json::Value certificates = json::Value::array();
  bool open = false;
  for (const json::Value& entry : *factors) {
    const mpz_class base = LUMARO_TRY(field(entry, "base"));
    if (base <= previous) return malformed("Use distinct ascending factors of at least two.");
    previous = base;
    const std::optional<std::int64_t> exponent = json::int64_of(argument(entry, "exponent"));
    if (!exponent || *exponent < 1 || *exponent > kMaxFactorExponent) return malformed("Use exponents from one to 256.");
    for (std::int64_t k = 0; k < *exponent; ++k) {
      LUMARO_CHECK(c.budget.integer_visit(1));
      product = LUMARO_TRY(scratch(product * base));
    }
    if (!prime_bases) continue;
    json::Value primality = LUMARO_TRY(prime(base, c.budget));
    if (primality["classification"] == "composite")
      return Verdict{false, {{"nonprimeFactor", decimal(base)}, {"witness", std::move(primality)}}};
    open = open || primality["classification"] == "unresolved";
    certificates.push_back(std::move(primality));
  }

  product = LUMARO_TRY(bounded(product * static_cast<long>(*unit)));
  if (product != n) return Verdict{false, {{"product", decimal(product)}, {"expected", decimal(n)}}};
  if (open)
    return std::unexpected(MathError{"computation_limit", "A candidate factor's primality remains unresolved."});
  return Verdict{true, {{"product", decimal(product)}, {"primeCertificates", std::move(certificates)}, {"scope", kind}}};
}

// The claim names the whole solution set; no solution is listed to decide it.
core::Result<Verdict> linear_congruence_claim(const Claim& c) {
  const mpz_class a = LUMARO_TRY(c.in("a"));
  const mpz_class b = LUMARO_TRY(c.in("b"));
  const mpz_class m = LUMARO_TRY(c.modulus_in("m"));
  json::Value found = LUMARO_TRY(congruence(a, b, m, {{"count", 0}}, c.budget));
  const std::string_view kind = LUMARO_TRY(
      c.candidate({"empty", "residueProgression"}, "Describe all solutions as empty or a canonical progression."));
  const json::Value& solutions = found["solutions"];
  if (kind == "empty") return Verdict{solutions["kind"] == "empty", std::move(found)};

  const json::Value& candidate = c.candidate_object();
  const mpz_class base = LUMARO_TRY(field(candidate, "base"));
  const mpz_class period = LUMARO_TRY(field(candidate, "period"));
  const mpz_class count = LUMARO_TRY(field(candidate, "count"));
  if (sgn(base) < 0 || base >= period || period < 1 || count < 1)
    return malformed("Use a canonical nonempty residue progression.");
  const bool holds = solutions["kind"] == "residueProgression" && solutions["base"] == decimal(base) &&
                     solutions["period"] == decimal(period) && solutions["count"] == decimal(count);
  return Verdict{holds, std::move(found)};
}

core::Result<Verdict> decide(std::string_view kind, const Claim& c) {
  if (kind == "division") return division_claim(c);
  if (kind == "divisibility") return divisibility_claim(c);
  if (kind == "congruence") return congruence_claim(c);
  if (kind == "gcd") return euclid_claim(c, false);
  if (kind == "lcm") return euclid_claim(c, true);
  if (kind == "bezout") return bezout_claim(c);
  if (kind == "inverse") return inverse_claim(c);
  if (kind == "factorProduct") return factor_claim(c, kind, false);
  if (kind == "primeFactorisation") return factor_claim(c, kind, true);
  if (kind == "linearCongruenceSolutions") return linear_congruence_claim(c);
  return std::unexpected(MathError{"claim_unavailable", "Choose a registered concrete integer claim."});
}

// The failures that mean the engine could not decide, rather than that the
// claim or the call is wrong.
bool undecidable(std::string_view code) {
  return code == "missing_input" || code == "integer_required" || code == "modulus_domain" ||
         code == "computation_limit" || code == "undefined_operation";
}

}  // namespace

core::Result<json::Value> check(const json::Value& cells, const json::Value& arguments, algebra::Budget& budget) {
  static const json::Value kAbsent = nullptr;
  const json::Value* given = argument(arguments, "claim");
  const json::Value& claim = given != nullptr ? *given : kAbsent;
  // The bound is on the claim as it would be stored; the compact writer
  // cannot fail, so only its length is at stake.
  if (json::write(claim).size() > kMaxClaimBytes)
    return std::unexpected(MathError{"input_limit", "Keep a claim within 32 KiB."});
  const json::Value* kind = argument(claim, "kind");
  if (kind == nullptr || !kind->is_string()) return std::unexpected(MathError{"claim_required", "Choose a claim kind."});

  const core::Result<Verdict> verdict = decide(kind->get_ref<const std::string&>(), Claim{cells, claim, budget});
  if (!verdict) {
    if (!undecidable(verdict.error().code)) return std::unexpected(verdict.error());
    return json::Value{{"claim", claim},
                       {"diagnostic", {{"code", std::string(verdict.error().code)}, {"message", verdict.error().message}}},
                       {"kind", "claim"},
                       {"outcome", "unavailable"}};
  }
  return json::Value{
      {"certificate", {{"evidence", verdict->evidence}, {"rule", "integer-claim-v1"}, {"version", 1}}},
      {"claim", claim},
      {"kind", "claim"},
      {"outcome", verdict->established ? "established" : "refuted"}};
}

}  // namespace lumaro::integers::claims
