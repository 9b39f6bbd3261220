#include "core/integers/factor.hpp"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/integers/bounds.hpp"
#include "core/integers/certificates.hpp"
#include "core/integers/trials.hpp"
#include "core/support/result.hpp"

namespace lumaro::integers {

void TrialSearch::start() {
  count_ = 0;
  spill_.clear();
  next_ = 2;
  trials_ = 0;
  complete_ = false;
  rest_is_prime_ = false;
}

void TrialSearch::divided_out(unsigned long d) {
  if (count_ == kHeld && spill_.empty()) spill_.assign(held_.begin(), held_.end());
  if (spill_.empty())
    held_[count_] = {d, 1};
  else
    spill_.push_back({d, 1});
  ++count_;
}

namespace {

// The order of m (never negative) and a machine word, inline: the search
// compares at every trial, and a call into GMP for it cost as much as the
// rest of a short search's bookkeeping.
static_assert(GMP_NUMB_BITS == 64 && sizeof(mp_limb_t) == sizeof(unsigned long));
[[gnu::always_inline]] inline int order(const mpz_class& m, unsigned long w) {
  if (mpz_size(m.get_mpz_t()) > 1) return 1;
  const unsigned long v = mpz_getlimbn(m.get_mpz_t(), 0);
  return (v > w) - (v < w);
}

// The part of |n| not yet divided out, as the trials see it: in a machine
// word while |n| fits one (most of a learner's numbers, which then cost no
// call into GMP at all), else in the record's GMP integer.
struct WordCofactor {
  unsigned long m;
  bool at_least(unsigned long w) const { return m >= w; }
  bool is(unsigned long w) const { return m == w; }
  bool divisible(unsigned long d) const { return m % d == 0; }
  void divide(unsigned long d) { m /= d; }
  void set_one() { m = 1; }
};

struct GmpCofactor {
  mpz_class& m;
  bool at_least(unsigned long w) const { return order(m, w) >= 0; }
  bool is(unsigned long w) const { return order(m, w) == 0; }
  bool divisible(unsigned long d) const { return mpz_divisible_ui_p(m.get_mpz_t(), d) != 0; }
  void divide(unsigned long d) { mpz_divexact_ui(m.get_mpz_t(), m.get_mpz_t(), d); }
  void set_one() { m = 1; }
};

}  // namespace

template <class Cofactor>
core::Result<void> TrialSearch::divide_out(Cofactor& m, algebra::Budget& budget) {
  // Each trial spends one of the budget's steps and moves the divisor on by
  // at most 2, so the divisor stays below 2·100,000 + 3 and its square fits a
  // machine word: the trials run in machine words, without allocating.
  static_assert(2 * algebra::Budget::kStepLimit + 3 < (1ul << 32));
  unsigned long d = 2;
  // Primes come in increasing order, so a prime found again is the last one.
  unsigned long last = 0;
  std::uint64_t trials = 0;
  const auto trial = [&] {
    if (m.divisible(d)) {
      m.divide(d);
      if (d == last) {
        ++latest().exponent;
      } else {
        divided_out(d);
        last = d;
      }
    } else {
      d += d == 2 ? 1 : 2;
    }
  };
  while (m.at_least(d * d)) {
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
    } while (run < room && m.at_least(d * d));
    budget.steps += run;
    trials += run;
    LUMARO_CHECK(budget.integer_visit(kTrialOperations * run));
  }
  next_ = d;
  trials_ = trials;
  complete_ = !m.at_least(d * d);
  if (complete_ && m.at_least(2)) {
    // The prime left over may be the last one found (9 = 3·3 leaves 3).
    if (last != 0 && m.is(last)) {
      ++latest().exponent;
      m.set_one();
    } else {
      rest_is_prime_ = true;
    }
  }
  return {};
}

core::Result<void> trial_division(const mpz_class& n, algebra::Budget& budget, TrialSearch& found) {
  found.start();
  if (mpz_size(n.get_mpz_t()) <= 1) {
    WordCofactor m{mpz_getlimbn(n.get_mpz_t(), 0)};  // a limb is a magnitude
    const core::Result<void> searched = found.divide_out(m, budget);
    mpz_set_ui(found.rest_.get_mpz_t(), m.m);
    return searched;
  }
  mpz_abs(found.rest_.get_mpz_t(), n.get_mpz_t());
  GmpCofactor m{found.rest_};
  return found.divide_out(m, budget);
}

namespace {

// A machine word's decimal text, written in place.
struct Digits {
  char text[24];
  std::size_t size;

  explicit Digits(unsigned long v) : size(static_cast<std::size_t>(std::to_chars(text, text + sizeof text, v).ptr - text)) {}
  std::string_view view() const { return {text, size}; }
};

// Appends n's canonical decimal text, which GMP writes in place.
void append_decimal(std::string& text, const mpz_class& n) {
  if (n.fits_ulong_p()) {
    text.append(Digits(n.get_ui()).view());
    return;
  }
  const std::size_t at = text.size();
  // The digits (GMP may count one too many), a sign and the terminator.
  text.resize(at + mpz_sizeinbase(n.get_mpz_t(), 10) + 2);
  mpz_get_str(text.data() + at, 10, n.get_mpz_t());
  text.resize(at + std::strlen(text.data() + at));
}

std::string decimal_of(const mpz_class& n) {
  std::string text;
  append_decimal(text, n);
  return text;
}

// {"base", "exponent", "primeCertificate": {"excludedBelow", "rule"}}, the
// members placed in their byte order, each at the end.
json::Value entry(std::string base, std::uint64_t exponent, std::string below) {
  json::Value proof = json::Value::object();
  auto& rule = proof.get_ref<json::Value::object_t&>();
  rule.emplace_hint(rule.end(), "excludedBelow", std::move(below));
  rule.emplace_hint(rule.end(), "rule", "trial-division-v1");
  json::Value written = json::Value::object();
  auto& members = written.get_ref<json::Value::object_t&>();
  members.emplace_hint(members.end(), "base", std::move(base));
  // A prime counted more than once has its exponent as an unsigned count.
  members.emplace_hint(members.end(), "exponent", exponent == 1 ? json::Value(1) : json::Value(exponent));
  members.emplace_hint(members.end(), "primeCertificate", std::move(proof));
  return written;
}

}  // namespace

// Each integer's decimal text is written once and copied where it appears
// again: n's is the input, the head of the product and, without its sign,
// the verified product of a complete answer; a trial prime's is its base, its
// certificate's bound and its place in the product.
json::Value factorisation(const mpz_class& n, const TrialSearch& found) {
  const std::span<const TrialPrime> primes = found.primes();
  const bool complete = found.complete();
  std::string input = decimal_of(n);
  const std::string_view magnitude = std::string_view(input).substr(sgn(n) < 0 ? 1 : 0);
  std::string next(Digits(found.next()).view());

  json::Value entries = json::Value::array();
  auto& listed = entries.get_ref<json::Value::array_t&>();
  listed.reserve(primes.size() + (found.rest_is_prime() ? 1 : 0));
  std::string latex;
  std::string cofactor, verified;
  if (complete) {
    // "n=2^{2}\cdot 3^{1}": a prime's text, up to 20 exponent digits and the
    // marks around them.
    latex.reserve(2 * input.size() + 2 + primes.size() * 40);
    latex.append(input).append(sgn(n) < 0 ? "=-" : "=");
    for (const TrialPrime& p : primes) {
      const Digits base(p.base);
      if (&p != primes.data()) latex += "\\cdot ";
      latex.append(base.view()).append("^{").append(Digits(p.exponent).view()).append("}");
      listed.push_back(entry(std::string(base.view()), p.exponent, std::string(base.view())));
    }
    if (found.rest_is_prime()) {
      std::string base = decimal_of(found.rest());
      if (!primes.empty()) latex += "\\cdot ";
      latex.append(base).append("^{1}");
      listed.push_back(entry(std::move(base), 1, next));
    }
    if (listed.empty()) latex += "1";
    cofactor = "1";
    verified = magnitude;
  } else {
    // "n=q\cdot m" with the cofactor m: q keeps n's sign.
    for (const TrialPrime& p : primes) {
      const Digits base(p.base);
      listed.push_back(entry(std::string(base.view()), p.exponent, std::string(base.view())));
    }
    const mpz_class product = n / found.rest();
    cofactor = decimal_of(found.rest());
    std::string signed_product = decimal_of(product);
    latex.reserve(input.size() + signed_product.size() + cofactor.size() + 8);
    latex.append(input).append("=").append(signed_product).append("\\cdot ").append(cofactor);
    verified = std::string_view(signed_product).substr(sgn(product) < 0 ? 1 : 0);
  }

  json::Value search = json::Value::object();
  auto& searched = search.get_ref<json::Value::object_t&>();
  searched.emplace_hint(searched.end(), "limit", algebra::Budget::kStepLimit);
  searched.emplace_hint(searched.end(), "nextCandidate", std::move(next));
  searched.emplace_hint(searched.end(), "trials", found.trials());
  // The members placed in their byte order, each at the end: an initializer
  // list would copy every value once more and test whether it is a pair.
  json::Value result = json::Value::object();
  auto& members = result.get_ref<json::Value::object_t&>();
  members.emplace_hint(members.end(), "cofactor", std::move(cofactor));
  members.emplace_hint(members.end(), "complete", complete);
  members.emplace_hint(members.end(), "factors", std::move(entries));
  members.emplace_hint(members.end(), "input", std::move(input));
  members.emplace_hint(members.end(), "kind", "factorisation");
  members.emplace_hint(members.end(), "latex", std::move(latex));
  members.emplace_hint(members.end(), "search", std::move(search));
  members.emplace_hint(members.end(), "status", complete ? "exact" : "partial");
  members.emplace_hint(members.end(), "unit", sgn(n) < 0 ? -1 : 1);
  members.emplace_hint(members.end(), "verifiedProduct", std::move(verified));
  return result;
}

core::Result<json::Value> factor(const mpz_class& n, algebra::Budget& budget) {
  if (n == 0) return std::unexpected(MathError{"undefined_operation", "Zero has no prime factorisation."});
  TrialSearch found;
  LUMARO_CHECK(trial_division(n, budget, found));
  return factorisation(n, found);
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
