#include "core/integers/factor.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/integers/bounds.hpp"
#include "core/integers/certificates.hpp"
#include "core/integers/trials.hpp"
#include "core/support/result.hpp"

namespace lumaro::integers {
namespace {

// A prime found, with the bound below which no divisor of it was tried; kept
// as text while the search runs and written as an entry once, at the end.
struct Found {
  std::string base;
  std::uint64_t exponent;
  std::string below;
};

json::Value entry(Found& found) {
  json::Value proof = json::Value::object();
  auto& rule = proof.get_ref<json::Value::object_t&>();
  rule.emplace_hint(rule.end(), "excludedBelow", std::move(found.below));
  rule.emplace_hint(rule.end(), "rule", "trial-division-v1");
  json::Value written = json::Value::object();
  auto& members = written.get_ref<json::Value::object_t&>();
  members.emplace_hint(members.end(), "base", std::move(found.base));
  // A prime counted more than once has its exponent as an unsigned count.
  members.emplace_hint(members.end(), "exponent", found.exponent == 1 ? json::Value(1) : json::Value(found.exponent));
  members.emplace_hint(members.end(), "primeCertificate", std::move(proof));
  return written;
}

// "n=2^{2}\cdot 3^{1}" when complete, "n=q\cdot m" with the cofactor m when not.
std::string product_text(const mpz_class& n, const std::vector<Found>& factors, bool complete,
                         const mpz_class& cofactor) {
  std::string text = decimal(n) + "=";
  if (!complete) {
    const mpz_class found = n / cofactor;  // keeps n's sign
    return text + decimal(found) + "\\cdot " + decimal(cofactor);
  }
  if (n < 0) text += "-";
  if (factors.empty()) return text + "1";
  bool first = true;
  for (const Found& f : factors) {
    if (!first) text += "\\cdot ";
    first = false;
    text.append(f.base).append("^{").append(std::to_string(f.exponent)).append("}");
  }
  return text;
}

}  // namespace

core::Result<json::Value> factor(const mpz_class& n, algebra::Budget& budget) {
  if (n == 0) return std::unexpected(MathError{"undefined_operation", "Zero has no prime factorisation."});
  const mpz_class whole = abs(n);
  mpz_class m = whole;
  // Each trial spends one of the budget's steps and moves the divisor on by
  // at most 2, so the divisor stays below 2·100,000 + 3 and its square fits a
  // machine word: the trials run in machine words, without allocating.
  static_assert(2 * algebra::Budget::kStepLimit + 3 < (1ul << 32));
  unsigned long d = 2;
  // Primes come in increasing order, so a prime found again is the last one.
  std::vector<Found> factors;
  unsigned long last = 0;
  std::uint64_t trials = 0;
  const auto trial = [&] {
    if (mpz_divisible_ui_p(m.get_mpz_t(), d) != 0) {
      mpz_divexact_ui(m.get_mpz_t(), m.get_mpz_t(), d);
      if (d == last) {
        ++factors.back().exponent;
      } else {
        factors.push_back({std::to_string(d), 1, std::to_string(d)});
        last = d;
      }
    } else {
      d += d == 2 ? 1 : 2;
    }
  };
  while (mpz_cmp_ui(m.get_mpz_t(), d * d) >= 0) {
    const std::uint64_t room = trials_in_hand(budget);
    if (room == 0) {
      // The budget answers at this trial: charged on its own.
      LUMARO_CHECK(budget.integer_visit(kTrialOperations));
      if (budget.steps >= algebra::Budget::kStepLimit) break;
      ++budget.steps;
      ++trials;
      trial();
      continue;
    }
    std::uint64_t run = 0;
    do {
      ++run;
      trial();
    } while (run < room && mpz_cmp_ui(m.get_mpz_t(), d * d) >= 0);
    budget.steps += run;
    trials += run;
    LUMARO_CHECK(budget.integer_visit(kTrialOperations * run));
  }
  const bool complete = mpz_cmp_ui(m.get_mpz_t(), d * d) < 0;
  if (complete && m >= 2) {
    // The prime left over may be the last one found (9 = 3·3 leaves 3).
    if (last != 0 && mpz_cmp_ui(m.get_mpz_t(), last) == 0)
      ++factors.back().exponent;
    else
      factors.push_back({decimal(m), 1, std::to_string(d)});
    m = 1;
  }
  std::string latex = product_text(n, factors, complete, m);
  json::Value entries = json::Value::array();
  entries.get_ref<json::Value::array_t&>().reserve(factors.size());
  for (Found& f : factors) entries.push_back(entry(f));
  // The members placed in their byte order, each at the end: an initializer
  // list would copy every value once more and test whether it is a pair.
  json::Value search = json::Value::object();
  auto& searched = search.get_ref<json::Value::object_t&>();
  searched.emplace_hint(searched.end(), "limit", algebra::Budget::kStepLimit);
  searched.emplace_hint(searched.end(), "nextCandidate", std::to_string(d));
  searched.emplace_hint(searched.end(), "trials", trials);
  json::Value result = json::Value::object();
  auto& members = result.get_ref<json::Value::object_t&>();
  members.emplace_hint(members.end(), "cofactor", decimal(m));
  members.emplace_hint(members.end(), "complete", complete);
  members.emplace_hint(members.end(), "factors", std::move(entries));
  members.emplace_hint(members.end(), "input", decimal(n));
  members.emplace_hint(members.end(), "kind", "factorisation");
  members.emplace_hint(members.end(), "latex", std::move(latex));
  members.emplace_hint(members.end(), "search", std::move(search));
  members.emplace_hint(members.end(), "status", complete ? "exact" : "partial");
  members.emplace_hint(members.end(), "unit", n < 0 ? -1 : 1);
  members.emplace_hint(members.end(), "verifiedProduct", decimal(whole / m));
  return result;
}

namespace {

// No integer from 2 to below-1 divides n, tried in machine words; bounds past
// what a budget's trials can reach are refused rather than tried for minutes.
core::Result<void> no_divisor_below(const mpz_class& n, const mpz_class& below) {
  if (!below.fits_ulong_p() || below > 100'000'000) return certificate::fault("A trial bound is beyond re-checking.");
  const unsigned long end = below.get_ui();
  for (unsigned long t = 2; t < end; ++t)
    if (mpz_divisible_ui_p(n.get_mpz_t(), t) != 0) return certificate::fault("A number below a trial bound divides it.");
  return {};
}

core::Result<mpz_class> prime_base(const json::Value& entry, const mpz_class& previous) {
  const certificate::Reader read(entry);
  const mpz_class base = LUMARO_TRY(read.integer("base"));
  if (base <= previous || base < 2) return certificate::fault("The bases do not ascend from two.");
  const json::Value* proof = certificate::member(entry, "primeCertificate");
  const json::Value* rule = proof != nullptr ? certificate::member(*proof, "rule") : nullptr;
  if (rule == nullptr || *rule != "trial-division-v1") return certificate::fault("A prime certificate names another rule.");
  const mpz_class below = LUMARO_TRY(certificate::Reader(*proof).integer("excludedBelow"));
  if (below < 2 || (below != base && below * below <= base))
    return certificate::fault("A prime's trial bound neither is the prime nor passes its square root.");
  // Trials up to the square root settle it either way.
  mpz_class root;
  mpz_sqrt(root.get_mpz_t(), base.get_mpz_t());
  const mpz_class end = below < root + 1 ? below : mpz_class(root + 1);
  LUMARO_CHECK(no_divisor_below(base, end));
  return base;
}

}  // namespace

core::Result<void> verify_factorisation(const json::Value& result) {
  const certificate::Reader read(result);
  LUMARO_CHECK(read.text("kind", "factorisation"));
  const mpz_class n = LUMARO_TRY(read.integer("input"));
  const mpz_class cofactor = LUMARO_TRY(read.integer("cofactor"));
  const mpz_class verified = LUMARO_TRY(read.integer("verifiedProduct"));
  if (sgn(n) == 0) return certificate::fault("Zero is factorised.");
  const json::Value* unit = certificate::member(result, "unit");
  if (unit == nullptr || !json::equal(*unit, sgn(n))) return certificate::fault("The unit is not the sign of n.");

  const json::Value* factors = certificate::member(result, "factors");
  if (factors == nullptr || !factors->is_array()) return certificate::fault("The factors are missing.");
  mpz_class product = 1, previous = 1;
  for (const json::Value& entry : *factors) {
    previous = LUMARO_TRY(prime_base(entry, previous));
    const json::Value* exponent = certificate::member(entry, "exponent");
    const std::int64_t count = exponent != nullptr && exponent->is_number_integer() ? exponent->get<std::int64_t>() : 0;
    if (count < 1 || count > static_cast<std::int64_t>(kValueBits))
      return certificate::fault("An exponent is not a positive count.");
    mpz_class power;
    mpz_pow_ui(power.get_mpz_t(), previous.get_mpz_t(), static_cast<unsigned long>(count));
    product *= power;
  }
  if (product != verified || sgn(cofactor) <= 0 || verified * cofactor != abs(n))
    return certificate::fault("The prime powers and the cofactor do not give n.");

  const json::Value* complete = certificate::member(result, "complete");
  if (complete == nullptr || !complete->is_boolean()) return certificate::fault("The completeness flag is missing.");
  LUMARO_CHECK(read.text("status", *complete == true ? "exact" : "partial"));
  if (*complete == true) {
    if (cofactor != 1) return certificate::fault("A complete factorisation leaves a cofactor.");
    return {};
  }
  // The search stopped at its next candidate: every smaller trial was made.
  const json::Value* search = certificate::member(result, "search");
  if (search == nullptr) return certificate::fault("The search is missing.");
  const mpz_class next = LUMARO_TRY(certificate::Reader(*search).integer("nextCandidate"));
  if (next < 2 || next * next > cofactor) return certificate::fault("A partial factorisation could have been completed.");
  if (previous > next) return certificate::fault("A prime lies beyond where the search stopped.");
  return no_divisor_below(cofactor, next);
}

}  // namespace lumaro::integers
