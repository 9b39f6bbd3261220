#include "core/integers/primality.hpp"

#include <cstdint>
#include <string>

#include "core/integers/bounds.hpp"
#include "core/integers/certificates.hpp"
#include "core/integers/trials.hpp"
#include "core/support/result.hpp"

namespace lumaro::integers {
namespace {

json::Value trial_division(unsigned long d, bool complete) {
  return {{"rule", "trial-division-v1"}, {"excludedBelow", std::to_string(d)}, {"complete", complete}};
}

// Each trial spends one of the budget's steps and moves the divisor on by at
// most 2, so the divisor stays below 2·100,000 + 3 and its square fits a
// machine word: the trials run in machine words, without allocating.
static_assert(2 * algebra::Budget::kStepLimit + 3 < (1ul << 32));

}  // namespace

core::Result<json::Value> prime(const mpz_class& n, algebra::Budget& budget) {
  const std::string input = decimal(n);
  if (n < 2) {
    return exact("primality", {{"classification", "neither"},
                               {"input", input},
                               {"detail", "Primality is defined here for positive integers at least two."}});
  }

  const auto composite = [&](unsigned long d) {
    mpz_class quotient;
    mpz_divexact_ui(quotient.get_mpz_t(), n.get_mpz_t(), d);
    const std::string factor = std::to_string(d);
    return exact("primality",
                 {{"classification", "composite"},
                  {"input", input},
                  {"divisor", factor},
                  {"certificate", {{"rule", "proper-factor-v1"}, {"factor", factor}, {"quotient", decimal(quotient)}}}});
  };
  unsigned long d = 2;
  for (;;) {
    // The square test comes first, so a last needed trial that falls on the
    // step limit still proves n prime.
    if (mpz_cmp_ui(n.get_mpz_t(), d * d) < 0)
      return exact("primality",
                   {{"classification", "prime"}, {"input", input}, {"certificate", trial_division(d, true)}});
    const std::uint64_t room = trials_in_hand(budget);
    if (room == 0) {
      // The budget answers at this trial: charged on its own.
      LUMARO_CHECK(budget.integer_visit(kTrialOperations));
      if (budget.steps >= algebra::Budget::kStepLimit) {
        return json::Value{{"classification", "unresolved"},
                           {"input", input},
                           {"certificate", trial_division(d, false)},
                           {"kind", "primality"},
                           {"status", "partial"}};
      }
      ++budget.steps;
      if (mpz_divisible_ui_p(n.get_mpz_t(), d) != 0) return composite(d);
      d += d == 2 ? 1 : 2;
      continue;
    }
    std::uint64_t run = 0;
    bool divides = false;
    do {
      ++run;
      divides = mpz_divisible_ui_p(n.get_mpz_t(), d) != 0;
      if (divides) break;
      d += d == 2 ? 1 : 2;
    } while (run < room && mpz_cmp_ui(n.get_mpz_t(), d * d) >= 0);
    budget.steps += run;
    LUMARO_CHECK(budget.integer_visit(kTrialOperations * run));
    if (divides) return composite(d);
  }
}

namespace {

// No integer from 2 to below-1 divides n. The trials run in machine words:
// every "excludedBelow" trial division reaches fits one, since a budget allows
// 100,000 trials; a larger bound is refused rather than tried for minutes.
core::Result<void> nothing_divides_below(const mpz_class& n, const mpz_class& below) {
  if (!below.fits_ulong_p() || below > 100'000'000) return certificate::fault("The trial bound is beyond re-checking.");
  const unsigned long end = below.get_ui();
  for (unsigned long t = 2; t < end; ++t)
    if (mpz_divisible_ui_p(n.get_mpz_t(), t) != 0) return certificate::fault("A number below the trial bound divides n.");
  return {};
}

}  // namespace

core::Result<void> verify_primality(const json::Value& result) {
  const certificate::Reader read(result);
  LUMARO_CHECK(read.text("kind", "primality"));
  const mpz_class n = LUMARO_TRY(read.integer("input"));
  const json::Value* classification = certificate::member(result, "classification");
  if (classification == nullptr) return certificate::fault("The classification is missing.");

  if (*classification == "neither") {
    LUMARO_CHECK(read.text("status", "exact"));
    if (n >= 2) return certificate::fault("An integer of at least two is called neither prime nor composite.");
    if (certificate::member(result, "certificate") != nullptr) return certificate::fault("Neither carries a certificate.");
    return {};
  }
  if (n < 2) return certificate::fault("An integer below two is classified.");

  if (*classification == "composite") {
    LUMARO_CHECK(read.text("status", "exact"));
    LUMARO_CHECK(read.rule("proper-factor-v1"));
    const certificate::Reader cert(*certificate::member(result, "certificate"));
    const mpz_class factor = LUMARO_TRY(cert.integer("factor"));
    const mpz_class quotient = LUMARO_TRY(cert.integer("quotient"));
    const mpz_class divisor = LUMARO_TRY(read.integer("divisor"));
    if (divisor != factor) return certificate::fault("The divisor is not the certificate's factor.");
    if (factor <= 1 || factor >= n || factor * quotient != n) return certificate::fault("The factor is no proper factor.");
    return {};
  }

  const bool complete = *classification == "prime";
  if (!complete && *classification != "unresolved") return certificate::fault("The classification is unknown.");
  LUMARO_CHECK(read.text("status", complete ? "exact" : "partial"));
  LUMARO_CHECK(read.rule("trial-division-v1"));
  const json::Value& cert = *certificate::member(result, "certificate");
  const json::Value* flag = certificate::member(cert, "complete");
  if (flag == nullptr || *flag != complete) return certificate::fault("The completeness flag is wrong.");
  const mpz_class below = LUMARO_TRY(certificate::Reader(cert).integer("excludedBelow"));
  if (below < 2) return certificate::fault("The trial bound is below two.");
  // A prime needs trials up to its square root; an unresolved search stopped short of it.
  if (complete != (below * below > n)) return certificate::fault("The trial bound does not match the square root.");
  return nothing_divides_below(n, below);
}

}  // namespace lumaro::integers
