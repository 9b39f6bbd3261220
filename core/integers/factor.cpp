#include "core/integers/factor.hpp"

#include <string>

#include "core/integers/bounds.hpp"
#include "core/support/result.hpp"

namespace lumaro::integers {
namespace {

json::Value entry(const mpz_class& base, const mpz_class& below) {
  return {{"base", decimal(base)},
          {"exponent", 1},
          {"primeCertificate", {{"rule", "trial-division-v1"}, {"excludedBelow", decimal(below)}}}};
}

// Counts `base` once more: into the last entry when it is the same prime
// (entries come in increasing order), else as a new one.
void count(json::Value& factors, const mpz_class& base, const mpz_class& below) {
  if (!factors.empty() && factors.back()["base"] == decimal(base)) {
    factors.back()["exponent"] = factors.back()["exponent"].get<std::uint64_t>() + 1;
    return;
  }
  factors.push_back(entry(base, below));
}

// "n=2^{2}\cdot 3^{1}" when complete, "n=q\cdot m" with the cofactor m when not.
std::string product_text(const mpz_class& n, const json::Value& factors, bool complete, const mpz_class& cofactor) {
  std::string text = decimal(n) + "=";
  if (!complete) {
    const mpz_class found = n / cofactor;  // keeps n's sign
    return text + decimal(found) + "\\cdot " + decimal(cofactor);
  }
  if (n < 0) text += "-";
  if (factors.empty()) return text + "1";
  bool first = true;
  for (const json::Value& f : factors) {
    if (!first) text += "\\cdot ";
    first = false;
    text += f["base"].get<std::string>() + "^{" + std::to_string(f["exponent"].get<std::uint64_t>()) + "}";
  }
  return text;
}

}  // namespace

core::Result<json::Value> factor(const mpz_class& n, algebra::Budget& budget) {
  if (n == 0) return std::unexpected(MathError{"undefined_operation", "Zero has no prime factorisation."});
  const mpz_class whole = abs(n);
  mpz_class m = whole;
  mpz_class d = 2;
  json::Value factors = json::Value::array();
  std::uint64_t trials = 0;
  while (d * d <= m) {
    LUMARO_CHECK(budget.integer_visit(3));
    if (budget.steps >= algebra::Budget::kStepLimit) break;
    ++budget.steps;
    ++trials;
    if (mpz_divisible_p(m.get_mpz_t(), d.get_mpz_t()) != 0) {
      mpz_divexact(m.get_mpz_t(), m.get_mpz_t(), d.get_mpz_t());
      count(factors, d, d);
    } else {
      d += d == 2 ? 1 : 2;
    }
  }
  const bool complete = d * d > m;
  if (complete && m >= 2) {
    count(factors, m, d);
    m = 1;
  }
  json::Value result{{"kind", "factorisation"},
                     {"status", complete ? "exact" : "partial"},
                     {"input", decimal(n)},
                     {"unit", n < 0 ? -1 : 1},
                     {"factors", std::move(factors)},
                     {"complete", complete},
                     {"cofactor", decimal(m)},
                     {"verifiedProduct", decimal(whole / m)},
                     {"search", {{"trials", trials}, {"nextCandidate", decimal(d)}, {"limit", algebra::Budget::kStepLimit}}}};
  result["latex"] = product_text(n, result["factors"], complete, m);
  return result;
}

}  // namespace lumaro::integers
