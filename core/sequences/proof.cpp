// Induction proofs and established terms.
#include "core/sequences/proof.hpp"

#include "core/sequences/geometric.hpp"
#include "core/sequences/normal_form.hpp"
#include "core/support/result.hpp"

namespace lumaro::sequences::checking {

namespace {

// Builds JSON certificates that a candidate formula gives a sequence's terms or its prefix sums,
// or returns an error. prove first rewrites the candidate as a polynomial. For a term,
// establish_term compares it with the definition; for a sum, prefix_route takes the difference of
// neighbouring sums and hands the resulting term to the same function. If this fails,
// geometric_route compares the candidate with the geometric formula. The routes receive the same
// Work, also after a failed attempt.
std::unexpected<MathError> proof_fail(std::string message) {
  return std::unexpected(MathError{"check_unavailable", std::move(message)});
}

// Passed where no earlier term may be used: for candidates, explicit rules and seeds.
const std::vector<Rational> kNoEarlierTerms;
const std::vector<Poly> kNoEarlierForms;

constexpr std::string_view kInduction = "natural-number-induction-v1";
constexpr std::string_view kPrefixHypothesis = "P(m) sums the first m terms.";

// A prefix sum is fixed by P(0) = 0 and its differences. For a_n = n with first = 1, P(m) = m^2/2
// + m/2 has the difference m + 1, which becomes n after the shift and is then proved as the term.
core::Result<json::Value> prefix_route(const Specification& specification, const Values& parameters, const Poly& c,
                                       Work& work) {
  const Rational v = LUMARO_TRY(Poly::at(c, 0, work));
  // A constant offset vanishes in the difference below, so this test is what rejects m^2 + 5 where
  // m^2 is right.
  if (!v.is_zero()) return proof_fail("The prefix formula must give zero at count zero.");
  Poly d = LUMARO_TRY(Poly::shift(c, 1, work));
  d = LUMARO_TRY(Poly::sub(std::move(d), c, work));
  // d is written in the count m, while the term is written in n = first + m, so n - first is put
  // for m.
  const Poly t = LUMARO_TRY(Poly::shift(d, -specification.first, work));
  json::Value certificate = LUMARO_TRY(establish_term(specification, parameters, t, work));
  json::Value base = json::Value::object();
  base["count"] = 0;
  base["actual"] = Rational::zero().json_value();
  base["candidate"] = v.json_value();
  json::Value out = json::Value::object();
  out["rule"] = std::string(kInduction);
  out["baseIndex"] = 0;
  out["baseCases"] = json::Value::array({std::move(base)});
  out["hypothesis"] = std::string(kPrefixHypothesis);
  out["step"] = json::Value{{"identity", "P(m+1)-P(m)=a_(first+m)"}, {"outcome", "established"}};
  out["termCertificate"] = std::move(certificate);
  return out;
}

// Expects a q^m for a term and a(1 - q^m)/(1 - q) for a sum, with q^m as a variable of its own.
// For a = 3 and q = 2 the sum is -3 + 3q^m, which at m = 2 gives 9 = 3 + 6.
core::Result<json::Value> geometric_route(const Specification& specification, const Values& parameters,
                                          const Expr& candidate, bool term, Work& work) {
  const GeometricForm form = LUMARO_TRY(geometric(specification, parameters, work));
  const Rational& a = form.initial;
  const Rational& q = form.ratio;
  Poly index = Poly::var(0);
  // A term formula is written in n but compared in m, so n becomes first + m; a sum is already
  // written in m.
  if (term) index = LUMARO_TRY(Poly::add(std::move(index), Poly::constant(Rational::from_integer(specification.first)), work));
  const Poly g = LUMARO_TRY(normalize(candidate, parameters, index, kNoEarlierForms, q, work));
  Poly expected;
  if (term) {
    expected = q.is_one() ? Poly::constant(a)
                          : LUMARO_TRY(Poly::mul(Poly::var(kGeometricVariable), Poly::constant(a), work));
  } else if (q.is_one()) {
    expected = LUMARO_TRY(Poly::mul(Poly::var(0), Poly::constant(a), work));
  } else {
    // The gap is not zero here, because q = 1 was handled by the branch above, where the sum is a
    // times m.
    const Rational gap = LUMARO_TRY(Rational::one().sub(q));
    auto ratio = a.div(gap);
    if (!ratio) return std::unexpected(exact_limit(ratio.error()));
    Poly factor = LUMARO_TRY(Poly::sub(Poly::constant(Rational::one()), Poly::var(kGeometricVariable), work));
    expected = LUMARO_TRY(Poly::mul(factor, Poly::constant(std::move(*ratio)), work));
  }
  // Both sides are collected maps without zero coefficients, so equal polynomials compare equal.
  if (g != expected) return proof_fail("The proposed formula did not reduce to the checked geometric formula.");
  const std::int64_t b = term ? specification.first : 0;
  // Evaluates the candidate expression itself, not its normal form, at the first index for a term
  // or at count zero for a sum.
  const Rational w = LUMARO_TRY(eval(candidate, b, parameters, kNoEarlierTerms, work));
  const Rational actual = term ? a : Rational::zero();
  if (w != actual) return proof_fail("The geometric base case differs.");
  json::Value base = json::Value::object();
  base["index"] = b;
  base["actual"] = actual.json_value();
  base["candidate"] = w.json_value();
  json::Value out = json::Value::object();
  out["rule"] = std::string(kInduction);
  out["procedure"] = "geometric-progression-v1";
  out["initial"] = a.json_value();
  out["ratio"] = q.json_value();
  out["baseIndex"] = b;
  out["baseCases"] = json::Value::array({std::move(base)});
  out["hypothesis"] = term ? "The candidate gives the current term." : std::string(kPrefixHypothesis);
  out["step"] = json::Value{{"identity", term ? "q^(m+1)=q*q^m" : "P(m+1)-P(m)=A*q^m"}, {"outcome", "established"}};
  out["branch"] = q.is_one() ? "q = 1" : "q \xE2\x89\xA0 1";
  return out;
}

}  // namespace

// An explicit rule needs only the identity; a recurrence also needs its seeds. For a_n = a_{n-1} +
// 2 with a_0 = 1, the candidate 2n + 1 matches at 0, and 2(n-1) + 1 + 2 equals it again. The
// candidate 2n + 5 satisfies the same identity but fails at the seed.
core::Result<json::Value> establish_term(const Specification& specification, const Values& parameters,
                                         const Poly& candidate, Work& work) {
  // Must come first: a list would otherwise count as an explicit rule below, and std::get would
  // throw.
  if (std::holds_alternative<definition::Terms>(specification.definition))
    return proof_fail("Check a supplied list on its finite domain.");
  json::Value bases = json::Value::array();
  Poly rule;
  const bool recurrence = std::holds_alternative<definition::Recurrence>(specification.definition);
  if (!recurrence) {
    rule = LUMARO_TRY(normalize(std::get<definition::Explicit>(specification.definition).body, parameters, Poly::var(0),
                                kNoEarlierForms, std::nullopt, work));
  } else {
    const auto& rec = std::get<definition::Recurrence>(specification.definition);
    for (std::size_t i = 0; i < rec.seeds.size(); ++i) {
      // Seed i belongs to index first + i, so with first = 1 the second seed is compared at 2.
      const std::int64_t k = specification.first + static_cast<std::int64_t>(i);
      const Rational a = LUMARO_TRY(eval(rec.seeds[i], k, parameters, kNoEarlierTerms, work));
      const Rational c = LUMARO_TRY(Poly::at(candidate, k, work));
      if (a != c) return proof_fail("The candidate does not match every initial term.");
      json::Value base = json::Value::object();
      base["index"] = k;
      base["actual"] = a.json_value();
      base["candidate"] = c.json_value();
      base["outcome"] = "established";
      bases.push_back(std::move(base));
    }
    // The induction hypothesis: the candidate, moved back by 1 up to the number of seeds, stands
    // in for the earlier terms in the recurrence body.
    const auto earlier =
        LUMARO_TRY(shifted_back(candidate, static_cast<std::int64_t>(rec.seeds.size()), 1, work));
    rule = LUMARO_TRY(normalize(rec.body, parameters, Poly::var(0), earlier, std::nullopt, work));
  }
  // An empty residual means candidate and rule agree as polynomials, hence at every index and not
  // just at sampled ones.
  const Poly residual = LUMARO_TRY(Poly::sub(candidate, rule, work));
  if (!residual.empty())
    return proof_fail("The general identity leaves residual " + residual.latex(specification.index) + ".");
  const std::string formula = candidate.latex(specification.index);
  json::Value step = json::Value::object();
  step["identityLatex"] = formula + " = " + rule.latex(specification.index);
  step["residual"] = "0";
  step["outcome"] = "established";
  json::Value out = json::Value::object();
  // For an explicit rule no induction is made, so baseCases stays an empty array.
  out["rule"] = std::string(recurrence ? kInduction : std::string_view("rational-polynomial-identity-v1"));
  out["baseIndex"] = specification.first;
  out["baseCases"] = std::move(bases);
  out["hypothesis"] = "The candidate gives each required earlier term.";
  out["step"] = std::move(step);
  out["termFormula"] = formula;
  return out;
}

core::Result<json::Value> prove(const Specification& specification, const Values& parameters, const Expr& candidate,
                                std::string_view claim, Work& work) {
  // Any claim other than "term" is treated as a prefix sum.
  const bool term = claim == "term";
  auto c = normalize(candidate, parameters, Poly::var(0), kNoEarlierForms, std::nullopt, work);
  if (c) {
    auto r = term ? establish_term(specification, parameters, *c, work)
                  : prefix_route(specification, parameters, *c, work);
    // An error from the polynomial route is dropped here, so when both routes fail the caller sees
    // the geometric one's message.
    if (r) return r;
  }
  return geometric_route(specification, parameters, candidate, term, work);
}

}  // namespace lumaro::sequences::checking
