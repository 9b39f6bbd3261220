// Index polynomials: arithmetic under the degree, size and visit limits.
#include "core/sequences/poly.hpp"

#include "core/support/result.hpp"

namespace lumaro::sequences::checking {

namespace {

// Does exact arithmetic on polynomials held as ordered maps from exponent vectors to nonzero
// rationals. add carries the rest: mul forms one product monomial at a time and merges it through
// add, pow repeats mul, and shift rebuilds a polynomial with pow, mul and add. The caller's Work
// goes down through these nested calls, and the first failure is returned at once. Equality and
// emptiness tests rely on no zero coefficient being stored.
std::unexpected<MathError> poly_fail(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

// Converts the error of a failed rational operation through exact_limit; a success passes
// unchanged.
template <class T>
core::Result<T> poly_exact(core::Result<T> r) {
  if (!r) return std::unexpected(exact_limit(r.error()));
  return r;
}

}  // namespace

Poly Poly::var(int i) {
  Poly p;
  Exponents e{};
  e[static_cast<std::size_t>(i)] = 1;
  p.terms_.emplace(e, Rational::one());
  return p;
}

Poly Poly::constant(Rational c) {
  Poly p;
  // A zero constant must become the empty map, or it would differ from a default Poly.
  if (!c.is_zero()) p.terms_.emplace(Exponents{}, std::move(c));
  return p;
}

std::optional<Rational> Poly::as_constant() const {
  if (terms_.empty()) return Rational::zero();
  // Exponents{} is all zeros, so a lone n^2 also has one term but yields nothing.
  if (terms_.size() == 1 && terms_.begin()->first == Exponents{}) return terms_.begin()->second;
  return std::nullopt;
}

Rational Poly::coefficient(const Exponents& e) const {
  auto at = terms_.find(e);
  return at == terms_.end() ? Rational::zero() : at->second;
}

core::Result<Poly> Poly::add(Poly left, const Poly& right, Work& work) {
  for (const auto& [e, c] : right.terms_) {
    LUMARO_CHECK(work.visit());
    auto at = left.terms_.find(e);
    Rational s = LUMARO_TRY(poly_exact(at == left.terms_.end() ? core::Result<Rational>(c) : at->second.add(c)));
    if (s.is_zero()) {
      // Erasing cancelled monomials keeps the map free of zeros: 3n plus -3n leaves it empty.
      if (at != left.terms_.end()) left.terms_.erase(at);
    } else if (at != left.terms_.end()) {
      at->second = std::move(s);
    } else {
      left.terms_.emplace(e, std::move(s));
    }
    // Tested after each merge, so reaching 257 monomials is refused even if later terms would
    // cancel some.
    if (left.terms_.size() > kMaxMonomials)
      return poly_fail("computation_limit", "Polynomial expansion exceeds 256 monomials.");
  }
  return left;
}

Poly Poly::neg(Poly p) {
  for (auto& [e, c] : p.terms_) c = c.neg();
  return p;
}

core::Result<Poly> Poly::sub(Poly left, const Poly& right, Work& work) { return add(std::move(left), neg(right), work); }

core::Result<Poly> Poly::mul(const Poly& left, const Poly& right, Work& work) {
  // Counts raw products: 16 by 16 monomials passes, 16 by 17 gives 272 and is refused before any
  // work.
  if (left.terms_.size() * right.terms_.size() > kMaxMonomials)
    return poly_fail("computation_limit", "Polynomial expansion exceeds 256 products before collection.");
  Poly result;
  if (left.empty() || right.empty()) return result;
  for (const auto& [e1, c1] : left.terms_) {
    for (const auto& [e2, c2] : right.terms_) {
      LUMARO_CHECK(work.visit());
      Exponents e{};
      unsigned degree = 0;
      for (std::size_t i = 0; i < kVariables; ++i) {
        const unsigned sum = unsigned{e1[i]} + unsigned{e2[i]};
        // Each exponent is stored in one byte, so the sum is tested before the narrowing cast.
        if (sum > 255) return poly_fail("computation_limit", "The polynomial degree is too large.");
        e[i] = static_cast<std::uint8_t>(sum);
        degree += sum;
      }
      // The degree is totalled over the variables, so n^4 times u_1^3 has degree 7 and is refused.
      if (degree > kMaxDegree)
        return poly_fail("computation_limit", "Formula checking supports polynomial degree at most six.");
      Poly single;
      single.terms_.emplace(e, LUMARO_TRY(poly_exact(c1.mul(c2))));
      result = LUMARO_TRY(add(std::move(result), single, work));
    }
  }
  return result;
}

core::Result<Poly> Poly::pow(const Poly& p, std::int64_t k, Work& work) {
  // Constants go to power first, so the exponent limit below does not apply to them.
  if (auto c = p.as_constant()) return constant(LUMARO_TRY(power(std::move(*c), k, work)));
  // The cast turns a negative k into a huge number, so one test refuses both k < 0 and k > 6.
  if (static_cast<std::uint64_t>(k) >= 7)
    return poly_fail("check_unavailable", "Use a polynomial of degree at most six for this check.");
  Poly result = constant(Rational::one());
  for (std::int64_t i = 0; i < k; ++i) result = LUMARO_TRY(mul(result, p, work));
  return result;
}

// Works monomial by monomial: for n^2 and k = 1, base is n + 1 and its square gives 1 + 2n + n^2.
// The other variables are multiplied back with their old exponents.
core::Result<Poly> Poly::shift(const Poly& p, std::int64_t k, Work& work) {
  const Poly base = LUMARO_TRY(add(var(0), constant(Rational::from_integer(k)), work));
  Poly result;
  for (const auto& [e, c] : p.terms_) {
    Poly product = constant(c);
    product = LUMARO_TRY(mul(product, LUMARO_TRY(pow(base, e[0], work)), work));
    for (int j = 1; j < static_cast<int>(kVariables); ++j)
      product = LUMARO_TRY(mul(product, LUMARO_TRY(pow(var(j), e[static_cast<std::size_t>(j)], work)), work));
    result = LUMARO_TRY(add(std::move(result), product, work));
  }
  return result;
}

core::Result<Rational> Poly::at(const Poly& p, std::int64_t n, Work& work) {
  Rational total;
  for (const auto& [e, c] : p.terms_) {
    // Starts at 1 because only variable 0 receives a value; a remaining u_1 or q^m ends the
    // evaluation.
    for (std::size_t i = 1; i < kVariables; ++i)
      if (e[i] != 0) return poly_fail("check_unavailable", "The candidate contains an unbound proof variable.");
    Rational value = LUMARO_TRY(power(Rational::from_integer(n), e[0], work));
    value = LUMARO_TRY(poly_exact(value.mul(c)));
    total = LUMARO_TRY(poly_exact(total.add(value)));
  }
  return total;
}

std::string Poly::latex(std::string_view index) const {
  if (terms_.empty()) return "0";
  std::string out;
  bool first = true;
  // Map order writes the constant first and u_{1} before n, since the exponent of variable 0 is
  // compared first.
  for (const auto& [e, c] : terms_) {
    if (!first) out += '+';
    first = false;
    out += c.latex();
    for (std::size_t i = 0; i < kVariables; ++i) {
      if (e[i] == 0) continue;
      out += "\\,";
      // q^m itself carries a superscript, so its power is bracketed.
      if (i == kGeometricVariable)
        out += "\\left(q^{m}\\right)";
      else if (i == 0)
        out += index;
      else
        out += "u_{" + std::to_string(i) + "}";
      out += "^{" + std::to_string(e[i]) + "}";
    }
  }
  return out;
}

std::vector<Poly> variables(int from, int to) {
  std::vector<Poly> out;
  for (int i = from; i <= to; ++i) out.push_back(Poly::var(i));
  return out;
}

// The farthest shift comes first: top = 2 and bottom = 1 give p(n-2), then p(n-1).
core::Result<std::vector<Poly>> shifted_back(const Poly& p, std::int64_t top, std::int64_t bottom, Work& work) {
  std::vector<Poly> out;
  for (std::int64_t k = top; k >= bottom; --k) out.push_back(LUMARO_TRY(Poly::shift(p, -k, work)));
  return out;
}

}  // namespace lumaro::sequences::checking
