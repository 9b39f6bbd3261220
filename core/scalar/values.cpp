/*
 * Works out exact values: sines, cosines and tangents of notable angles, mmc and mdc, and counts
 * such as n! and ⁿCₖ. trig_degrees turns an angle into a number of degrees, which trig_value then
 * reduces to a reference angle and a sign. The integer functions check their arguments first,
 * compute with GMP and refuse results above 256 bits.
 */
#include "core/scalar/values.hpp"

#include <climits>

#include "core/support/result.hpp"
#include "core/scalar/budget.hpp"
#include "core/scalar/text.hpp"

namespace lumaro::scalar {
namespace {

Expr number(long n, long d = 1) {
  // mpq_class does not reduce a numerator and denominator given separately; the pairs passed in
  // this file are already in lowest terms with a positive denominator.
  return Expr::Rational{Rational::bounded(mpq_class(mpz_class(n), mpz_class(d))).value()};
}

// √r / d, or √r alone when d is 1.
Expr root_over(long r, long d) {
  Expr root = Expr::Root{number(r)};
  if (d == 1) return root;
  return Expr::Divide{std::move(root), number(d)};
}

// The sine of a reference angle of the first quadrant.
Expr first_quadrant_sine(long a) {
  switch (a) {
    case 0: return number(0);
    case 30: return number(1, 2);
    case 45: return root_over(2, 2);
    case 60: return root_over(3, 2);
    // Stands for 90, the one reference angle left once trig_value has let through only multiples
    // of 30 and 45.
    default: return number(1);
  }
}

TrigValue exact(Expr value, bool negative) {
  const auto* r = std::get_if<Expr::Rational>(&value);
  // Zero takes no sign. For cos 270° the third quadrant asks for a minus, but the value is 0 and
  // stays 0.
  const bool zero = r != nullptr && r->value.sign() == 0;
  if (negative && !zero) value = Expr::Negate{std::move(value)};
  return {TrigValue::Outcome::exact, std::move(value)};
}

// A whole number from 0 to 1,000.
std::optional<unsigned long> count_argument_value(const Rational& r) {
  if (!r.is_integer() || r.is_negative()) return std::nullopt;
  const mpz_class& n = r.gmp_numerator();
  // The bound keeps factorials and the product loop in count small, and makes get_ui exact.
  if (n > 1000) return std::nullopt;
  return n.get_ui();
}

}  // namespace

// Reads numbers, negations and sums of these, so -(10 + 20) gives -30. One term that is not a
// number, or a sum that fails, leaves the whole angle without a value.
std::optional<Rational> trig_degrees(const Expr& angle) {
  if (const auto* r = std::get_if<Expr::Rational>(&angle)) return r->value;
  if (const auto* n = std::get_if<Expr::Negate>(&angle)) {
    auto inner = trig_degrees(*n->value);
    if (!inner) return std::nullopt;
    return inner->neg();
  }
  if (const auto* a = std::get_if<Expr::Add>(&angle)) {
    Rational sum;
    for (const Expr& term : a->terms) {
      auto d = trig_degrees(term);
      if (!d) return std::nullopt;
      auto next = sum.add(*d);
      if (!next) return std::nullopt;
      sum = std::move(*next);
    }
    return sum;
  }
  return std::nullopt;
}

TrigValue trig_value(std::string_view name, const Rational& degrees) {
  if (!degrees.is_integer() || !degrees.gmp_numerator().fits_slong_p()) return {};
  const long whole = degrees.gmp_numerator().get_si();
  long e = whole % 360;
  // The remainder of a negative number is negative or zero in C++: -30 stays -30 and becomes 330
  // here.
  if (e < 0) e += 360;
  if (e % 30 != 0 && e % 45 != 0) return {};
  if (name == "sen" || name == "cos") {
    long reference;
    int quadrant;
    if (e <= 90) reference = e, quadrant = 1;
    else if (e <= 180) reference = 180 - e, quadrant = 2;
    else if (e <= 270) reference = e - 180, quadrant = 3;
    else reference = 360 - e, quadrant = 4;
    // For 330° the reference is 30 in quadrant 4, so the sine is -1/2. The cosine is the sine of
    // the complement, 60, and keeps its plus: √3/2.
    if (name == "sen") return exact(first_quadrant_sine(reference), quadrant >= 3);
    return exact(first_quadrant_sine(90 - reference), quadrant == 2 || quadrant == 3);
  }
  // The tangent repeats every 180° and changes sign when mirrored at 90°: 150 becomes 30 with a
  // minus, giving -√3/3. Any name other than sen and cos arrives here.
  long r = e % 180;
  bool negative = false;
  if (r >= 91) r = 180 - r, negative = true;
  switch (r) {
    case 0: return exact(number(0), negative);
    case 30: return exact(root_over(3, 3), negative);
    case 45: return exact(number(1), negative);
    case 60: return exact(root_over(3, 1), negative);
    case 90: return {TrigValue::Outcome::undefined, Expr()};
    default: return {};
  }
}

MathError whole_numbers_only() {
  return err("common_of_whole_numbers", "mmc and mdc are of whole numbers greater than zero.");
}

MathError counts_of_whole_numbers() {
  return err("count_of_whole_numbers", "n!, ⁿCₖ and ⁿAₖ are counted of whole numbers.");
}

// Folds the values from left to right, so a later value that is not whole and positive is still
// refused. Because zero is excluded, the divisor g below is never 0.
core::Result<Rational> common_value(bool greatest, std::span<const Rational> values) {
  if (values.size() < 2) return std::unexpected(whole_numbers_only());
  const auto whole_positive = [](const Rational& v) { return v.is_integer() && v.sign() > 0; };
  const auto too_large = [](const mpz_class& n) { return mpz_sizeinbase(n.get_mpz_t(), 2) > 256; };
  if (!whole_positive(values[0])) return std::unexpected(whole_numbers_only());
  mpz_class acc = values[0].gmp_numerator();
  if (too_large(acc)) return std::unexpected(err("computation_limit", "This number is too large."));
  for (std::size_t i = 1; i < values.size(); ++i) {
    if (!whole_positive(values[i])) return std::unexpected(whole_numbers_only());
    const mpz_class& v = values[i].gmp_numerator();
    mpz_class g;
    mpz_gcd(g.get_mpz_t(), acc.get_mpz_t(), v.get_mpz_t());
    if (greatest) {
      acc = g;
    } else {
      // Dividing before multiplying is exact and keeps the intermediate number small. For 4, 6 and
      // 10: 4 / 2 * 6 = 12, then 12 / 2 * 10 = 60.
      acc = acc / g * v;
    }
    if (too_large(acc)) return std::unexpected(err("computation_limit", "This number is too large."));
  }
  return Rational::bounded(mpq_class(acc));
}

namespace {

// A count as a Rational: within the 256-bit bound that every exact number
// keeps, else refused in words about counts.
core::Result<Rational> counted(const mpz_class& result) {
  // For factorials 57! is the last that fits.
  if (mpz_sizeinbase(result.get_mpz_t(), 2) > 256)
    return std::unexpected(
        err("computation_limit", "This count is too large: n!, ⁿCₖ and ⁿAₖ are worked out up to 256 bits."));
  return Rational::bounded(mpq_class(result));
}

}  // namespace

core::Result<Rational> count(std::string_view kind, const Rational& n, const std::optional<Rational>& k) {
  const auto n_value = count_argument_value(n);
  if (!n_value) return std::unexpected(counts_of_whole_numbers());
  mpz_class result = 1;
  if (kind == "fact") {
    mpz_fac_ui(result.get_mpz_t(), *n_value);
    return counted(result);
  }
  if (!k) return std::unexpected(counts_of_whole_numbers());
  const auto k_value = count_argument_value(*k);
  if (!k_value) return std::unexpected(counts_of_whole_numbers());
  if (kind == "arr_rep") {
    mpz_ui_pow_ui(result.get_mpz_t(), *n_value, *k_value);
    return counted(result);
  }
  // Choosing more than there are gives 0 for comb and arr. arr_rep has returned before this, since
  // repetition allows k above n.
  if (*k_value > *n_value) return Rational();
  // For n = 5 and k = 2 this gives 5 · 4 = 20, the value of arr; other kinds divide by 2! and get
  // 10. That division leaves no remainder.
  for (unsigned long i = 0; i < *k_value; ++i) result *= *n_value - i;
  if (kind != "arr") {
    mpz_class factorial;
    mpz_fac_ui(factorial.get_mpz_t(), *k_value);
    result /= factorial;
  }
  return counted(result);
}

// Returns the argument's text and the index just after it. From 0, "{12}3" gives "12" and 4, while
// "123" gives "1" and 1. Braces do not nest: the first "}" closes, and a missing one gives
// nothing.
std::optional<std::pair<std::u32string, std::size_t>> count_argument(std::u32string_view chars, std::size_t start) {
  std::size_t i = start;
  while (i < chars.size() && text::is_white_space(chars[i])) ++i;
  if (i >= chars.size()) return std::nullopt;
  if (chars[i] == U'{') {
    const std::size_t close = chars.find(U'}', i + 1);
    if (close == std::u32string_view::npos) return std::nullopt;
    return std::pair{std::u32string(chars.substr(i + 1, close - i - 1)), close + 1};
  }
  return std::pair{std::u32string(1, chars[i]), i + 1};
}

}  // namespace lumaro::scalar
