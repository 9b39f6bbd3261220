// The pre-algebra book's thirteen node rules. Each tests the kinds of the node
// and its children before any arithmetic, since it runs at every place of
// every line.
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

#include "core/scalar/values.hpp"
#include "core/slips/build.hpp"
#include "core/slips/canon.hpp"
#include "core/slips/common.hpp"
#include "core/slips/prealgebra.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::slips::prealgebra {

namespace {

using scalar::Expr;

// The digits of n over "1" form a valid rational, which is what lets value() be taken without a
// test.
Expr whole(std::uint64_t n) { return Expr::Rational{Rational::make(std::to_string(n), "1").value()}; }

// Reads plain digits; a minus sign is refused, so decimal strips it first. Twenty digits is the
// length of the largest 64-bit value.
std::optional<std::uint64_t> digits_u64(const std::string& text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t out = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(ch - '0');
    // Tested before multiplying, since unsigned arithmetic would wrap silently. After
    // 1844674407370955161 a final 5 still fits, while a 6 is refused.
    if (out > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    out = out * 10 + d;
  }
  return out;
}

// A rational literal holding a small whole number.
std::optional<std::uint64_t> small_literal(const Expr& e) {
  // Tests the node itself, not its value: a quotient such as 6/3 does not count as the literal 2.
  const auto* r = as<Expr::Rational>(e);
  if (r == nullptr) return std::nullopt;
  return small_whole(r->value);
}

// a/b of two small whole literals.
std::optional<std::pair<std::uint64_t, std::uint64_t>> literal_fraction(const Expr& e) {
  const auto* d = as<Expr::Divide>(e);
  if (d == nullptr) return std::nullopt;
  // Both parts lie between 1 and 1,000,000, so the denominator is not zero and a product of two
  // parts stays at or below 10^12.
  std::optional<std::uint64_t> a = small_literal(*d->numerator);
  std::optional<std::uint64_t> b = small_literal(*d->denominator);
  if (!a || !b) return std::nullopt;
  return std::pair{*a, *b};
}

// The largest c ≥ 2 with c² dividing n.
std::optional<std::uint64_t> square_factor(std::uint64_t n) {
  // The added 1 covers a floating-point root rounded down, and the test c * c <= n discards the
  // overshoot. Counting down makes the first match the largest: for 72 it starts at 9 and stops at
  // 6, as 36 divides 72. For n = 1 there is no factor.
  auto c = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n))) + 1;
  for (; c >= 2; --c)
    if (c * c <= n && n % (c * c) == 0) return c;
  return std::nullopt;
}

// b^k by repeated exact multiplication; 0, 1 and -1 answered at once.
std::optional<Rational> raised(const Rational& b, std::uint64_t k) {
  if (k == 0) return Rational::one();
  // These bases are answered without the loop, which could otherwise run about two thousand
  // million times for a large exponent without the value ever growing.
  if (b == Rational::zero() || b.is_one()) return b;
  if (b.abs().is_one()) return k % 2 == 0 ? b.abs() : b;
  Rational out = Rational::one();
  for (std::uint64_t i = 0; i < k; ++i) {
    std::optional<Rational> next = checked(out.mul(b));
    if (!next) return std::nullopt;
    out = std::move(*next);
  }
  return out;
}

// --- quotients ----------------------------------------------------------------

void exponents_divided(const Expr& node, const Expr::Divide& d, std::vector<Local>& out) {
  const auto* top = as<Expr::IntegerPower>(*d.numerator);
  const auto* bottom = as<Expr::IntegerPower>(*d.denominator);
  if (top == nullptr || bottom == nullptr) return;
  // The bases are compared through canon, so they need not be the same node; the answers are then
  // built on the upper base.
  if (canon(*top->base) != canon(*bottom->base)) return;
  const std::int64_t m = top->exponent;
  const std::int64_t n = bottom->exponent;
  // Needs m > n > 0, an exact m/n and two different answers. a^6/a^2 gives the wrong a^3 against
  // a^4, while a^4/a^2 gives a^2 both ways and is passed over. Both results lie between 1 and m,
  // so the casts below lose nothing.
  if (n <= 0 || m - n <= 0 || m % n != 0 || m / n == m - n) return;
  push(Slip::exponents_divided, Expr::IntegerPower{*top->base, static_cast<std::int32_t>(m / n)},
       Expr::IntegerPower{*top->base, static_cast<std::int32_t>(m - n)},
       {{"m", std::to_string(m)}, {"n", std::to_string(n)}}, node, out);
}

void simplified_one_part(const Expr& node, const Expr::Divide& d, std::vector<Local>& out) {
  std::optional<std::uint64_t> a = small_literal(*d.numerator);
  std::optional<std::uint64_t> b = small_literal(*d.denominator);
  if (!a || !b) return;
  // With 6/8, g is 2: the hits are 3/8 and then 6/4, both against 3/4. A fraction already in
  // lowest terms has g = 1 and gives none.
  const std::uint64_t g = std::gcd(*a, *b);
  if (g < 2) return;
  const Expr right = num(Rational::make(std::to_string(*a), std::to_string(*b)).value());
  const std::string simplest = spell(right, 0);
  push(Slip::simplified_one_part, over(*a / g, *b), right,
       {{"fraction", spell(node, 0)}, {"g", std::to_string(g)}, {"part", "numerator"}, {"simplest", simplest}}, node,
       out);
  push(Slip::simplified_one_part, over(*a, *b / g), right,
       {{"fraction", spell(node, 0)}, {"g", std::to_string(g)}, {"part", "denominator"}, {"simplest", simplest}}, node,
       out);
}

void divisor_not_inverted(const Expr& node, const Expr::Divide& d, std::vector<Local>& out) {
  auto top = literal_fraction(*d.numerator);
  auto bottom = literal_fraction(*d.denominator);
  // For positive parts the two answers agree exactly when the divisor is 1, so 5/5 is passed over.
  // Otherwise (1/2)÷(3/4) gives the wrong 3/8 against 4/6, left unreduced.
  if (!top || !bottom || bottom->first == bottom->second) return;
  const auto [a, b] = *top;
  const auto [c, e] = *bottom;
  push(Slip::divisor_not_inverted, over(a * c, b * e), over(a * e, b * c),
       {{"divisor", spell(*d.denominator, 0)}, {"inverse", spell(over(e, c), 0)}}, node, out);
  // placed rewrites the last hit, so it has to come straight after its push.
  placed(out, spell(*d.numerator, 0) + "÷" + spell(*d.denominator, 0));
}

void division_as_product(const Expr& node, const Expr::Divide& d, const notation::Notation& row,
                         std::vector<Local>& out) {
  std::optional<Rational> v = number(*d.numerator);
  // The divisor must be a single rational literal, while the dividend may be any expression with a
  // numeric value.
  const auto* divisor = as<Expr::Rational>(*d.denominator);
  if (!v || divisor == nullptr) return;
  const Rational& dv = divisor->value;
  // Strictly between 0 and 1, where dividing enlarges a positive number and multiplying shrinks
  // it: 6÷0,5 is 12, but 6·0,5 is 3.
  if (!checked(dv.sub(Rational::one())) || !(dv > Rational::zero()) || !(dv < Rational::one())) return;
  // A divisor without a short decimal writing, such as 1/3, ends the rule; a dividend without one
  // falls back to its spelled form.
  std::optional<std::string> dt = decimal(dv, row);
  if (!dt) return;
  std::optional<Rational> product = checked(v->mul(dv));
  std::optional<Rational> quotient = checked(v->div(dv));
  // With the divisor inside that range, the two results agree just for a dividend of 0.
  if (!product || !quotient || *product == *quotient) return;
  std::string vt = decimal(*v, row).value_or(spell(*d.numerator, 0));
  push(Slip::division_as_product, num(*product), num(*quotient), {{"divisor", *dt}, {"dividend", vt}}, node, out);
  placed(out, vt + "÷" + *dt);
}

// --- powers -------------------------------------------------------------------

void exponents_added(const Expr& node, const Expr::IntegerPower& p, std::vector<Local>& out) {
  const auto* inner = as<Expr::IntegerPower>(*p.base);
  if (inner == nullptr) return;
  const std::int64_t m = inner->exponent;
  const std::int64_t n = p.exponent;
  // (a^2)^3 gives the wrong a^5 against a^6; (a^2)^2 gives a^4 both ways and is skipped. The work
  // is in 64 bits, and narrow then refuses an exponent too large for the node.
  if (m <= 0 || n <= 0 || m + n == m * n) return;
  std::optional<std::int32_t> plus = narrow(m + n);
  std::optional<std::int32_t> times = narrow(m * n);
  if (!plus || !times) return;
  push(Slip::exponents_added, Expr::IntegerPower{*inner->base, *plus}, Expr::IntegerPower{*inner->base, *times},
       {{"m", std::to_string(m)}, {"n", std::to_string(n)}}, node, out);
}

void zero_or_negative_power(const Expr& node, const Expr::IntegerPower& p, std::vector<Local>& out) {
  if (p.exponent > 0) return;
  std::optional<Rational> b = number(*p.base);
  // A zero base is left out: 0^0 has no agreed value here to call right, and a negative power of 0
  // would divide by zero.
  if (!b || *b == Rational::zero()) return;
  Named values{{"power", spell(node, 0)}, {"base", spell(*p.base, 0)}};
  if (p.exponent == 0) {
    push(Slip::zero_power_zero, num(Rational::zero()), num(Rational::one()), std::move(values), node, out);
    return;
  }
  // Widened before the sign changes, because the lowest 32-bit value has no positive counterpart
  // in 32 bits.
  const std::uint64_t k = static_cast<std::uint64_t>(-static_cast<std::int64_t>(p.exponent));
  std::optional<Rational> power = raised(*b, k);
  if (!power) return;
  std::optional<Rational> inverse = checked(Rational::one().div(*power));
  if (!inverse) return;
  values.emplace_back("n", std::to_string(k));
  values.emplace_back("raised", spell(num(*power), 0));
  // 2^(−3) has k = 3 and power 8, so the wrong answer is −8 against 1/8. For a real power p, −p
  // and 1/p cannot be equal, so no test for equal answers is needed.
  push(Slip::negative_power_negative, num(power->neg()), num(*inverse), std::move(values), node, out);
}

// --- square roots ---------------------------------------------------------------

void square_not_rooted(const Expr& node, const Expr::Root& r, std::vector<Local>& out) {
  std::optional<Rational> v = number(*r.radicand);
  if (!v) return;
  std::optional<std::uint64_t> n = small_whole(*v);
  if (!n) return;
  std::optional<std::uint64_t> c = square_factor(*n);
  if (!c) return;
  // √72 has c = 6 and rest 2, giving the wrong 36√2 against 6√2; √9 has rest 1, giving 9 against
  // 3.
  const std::uint64_t rest = *n / (*c * *c);
  push(Slip::square_not_rooted, times_root(*c * *c, rest), times_root(*c, rest),
       {{"root", spell(node, 0)}, {"square", std::to_string(*c * *c)}, {"k", std::to_string(*c)}}, node, out);
}

// --- products of two factors -------------------------------------------------------

void denominator_kept(const Expr& node, const Expr::Multiply& m, std::vector<Local>& out) {
  auto first = literal_fraction(m.factors[0]);
  auto second = literal_fraction(m.factors[1]);
  // A common denominator of 1 is excluded because b and b² would then be equal. (1/5)·(3/5) gives
  // the wrong 3/5 against 3/25. The factors are read by index, which relies on here having checked
  // that there are two.
  if (!first || !second || first->second != second->second || first->second < 2) return;
  const std::uint64_t b = first->second;
  const std::uint64_t top = first->first * second->first;
  push(Slip::denominator_kept, over(top, b), over(top, b * b),
       {{"b", std::to_string(b)}, {"bb", std::to_string(b * b)}}, node, out);
  placed(out, "(" + spell(m.factors[0], 0) + ")·(" + spell(m.factors[1], 0) + ")");
}

// Gives p from p/100. The denominator is matched by value and the numerator may be any numeric
// expression; the division by 100 is left to the caller.
std::optional<Rational> percent_of(const Expr& factor) {
  const auto* d = as<Expr::Divide>(factor);
  if (d == nullptr) return std::nullopt;
  std::optional<Rational> hundred = number(*d->denominator);
  if (!hundred || *hundred != rat(100)) return std::nullopt;
  return number(*d->numerator);
}

// --- mdc and mmc -----------------------------------------------------------------------

void common_values(const Expr& node, const Expr::Common& c, std::vector<Local>& out) {
  std::vector<Rational> values;
  std::vector<std::string> texts;
  for (const Expr& e : c.of) {
    std::optional<Rational> v = number(e);
    if (!v) return;
    values.push_back(std::move(*v));
    texts.push_back(spell(e, 0));
  }
  // Both values are worked out first, and a refusal of either one ends the rule, the product slip
  // included.
  core::Result<Rational> asked = scalar::common_value(c.greatest, values);
  core::Result<Rational> other = scalar::common_value(!c.greatest, values);
  if (!asked || !other) return;
  // mmc(4, 6) gives the wrong product 24 against 12, then 2 from the swap below. For mmc(3, 5) the
  // product is already the right 15, so just the swap is reported.
  if (!c.greatest && values.size() == 2) {
    if (std::optional<Rational> p = checked(values[0].mul(values[1])); p && *p != *asked) {
      push(Slip::lcm_as_product, num(*p), num(*asked),
           {{"a", texts[0]}, {"b", texts[1]}, {"product", spell(num(*p), 0)}, {"lcm", spell(num(*asked), 0)}}, node,
           out);
    }
  }
  // Equal numbers, as in mdc(4, 4), make both values the same and leave no slip to show.
  if (*other == *asked) return;
  std::string numbers;
  for (const std::string& t : texts) numbers += (numbers.empty() ? "" : " e ") + t;
  push(Slip::lcm_gcd_swapped, num(*other), num(*asked),
       {{"asked", c.greatest ? "mdc" : "mmc"},
        {"numbers", std::move(numbers)},
        {"given", spell(num(*other), 0)},
        {"right", spell(num(*asked), 0)}},
       node, out);
}

}  // namespace

void placed(std::vector<Local>& out, std::string text) {
  if (out.empty()) return;
  for (auto& [key, value] : out.back().values) {
    if (key == "place") {
      value = std::move(text);
      return;
    }
  }
}

std::optional<std::uint64_t> small_whole(const Rational& r) {
  // Sign and wholeness come first, because the numerator alone would make 3/4 look like 3. Zero is
  // refused as well, which keeps it out of the denominators built from these numbers.
  if (!r.is_integer() || r.is_negative()) return std::nullopt;
  std::optional<std::uint64_t> n = digits_u64(r.numerator());
  if (!n || *n < 1 || *n > 1'000'000) return std::nullopt;
  return n;
}

// Neither reduces nor tests d, so callers must pass a nonzero one.
Expr over(std::uint64_t n, std::uint64_t d) { return Expr::Divide{whole(n), whole(d)}; }

Expr times_root(std::uint64_t a, std::uint64_t b) {
  if (b == 1) return whole(a);
  return product({whole(a), Expr::Root{whole(b)}});
}

std::optional<std::string> decimal(const Rational& r, const notation::Notation& row) {
  std::optional<std::uint64_t> d = digits_u64(r.denominator());
  if (!d) return std::nullopt;
  int k = 0;
  std::uint64_t ten = 1;
  if (*d != 1) {
    // Looks for the fewest places k for which d divides 10^k: 8 needs three. For 3 no power works,
    // the loop ends with k at 7 and there is no writing.
    for (k = 1; k <= 6; ++k) {
      ten *= 10;
      if (ten % *d == 0) break;
    }
    if (k > 6) return std::nullopt;
  }
  const std::string numerator = r.numerator();
  const bool minus = numerator.starts_with("-");
  std::optional<std::uint64_t> n = digits_u64(minus ? numerator.substr(1) : numerator);
  // Holds the number to the signed 64-bit range, whose negative side reaches one further.
  if (!n || *n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (minus ? 1 : 0))
    return std::nullopt;
  const std::uint64_t factor = ten / *d;
  // Guards the scaling below against wrapping past 64 bits.
  if (factor != 0 && *n > std::numeric_limits<std::uint64_t>::max() / factor) return std::nullopt;
  std::string digits = std::to_string(*n * factor);
  const auto width = static_cast<std::size_t>(k) + 1;
  // Pads so that a digit stands before the mark: −1/8 scales to "125", becomes "0125" and is cut
  // into "-0,125" with a comma as mark.
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  const std::size_t cut = digits.size() - static_cast<std::size_t>(k);
  std::string text = (minus ? "-" : "") + digits.substr(0, cut);
  if (k > 0) text += row.decimal + digits.substr(cut);
  return text;
}

void roots(const Expr& node, std::vector<Local>& out) {
  const auto* r = as<Expr::Root>(node);
  if (r == nullptr) return;
  const auto* s = as<Expr::Add>(*r->radicand);
  if (s == nullptr) return;
  std::int64_t signed_sum = 0;
  std::vector<Expr> parts;
  for (const Expr& t : s->terms) {
    std::optional<Rational> v = number(t);
    if (!v) return;
    std::optional<std::uint64_t> n = small_whole(v->abs());
    if (!n) return;
    std::uint64_t c = 1;
    // 1 is its own root but has no square factor from 2 up, so it skips the search. Other terms
    // must be perfect squares: 8 leaves 8/4 = 2 and ends the rule.
    if (*n != 1) {
      std::optional<std::uint64_t> f = square_factor(*n);
      if (!f || *n / (*f * *f) != 1) return;
      c = *f;
    }
    const bool minus = v->is_negative();
    // Tracks the value of the wrong answer beside its written form: √(9 + 16) collects √9 + √16
    // and 3 + 4 = 7. A negative term is subtracted as the root of its absolute value.
    signed_sum += minus ? -static_cast<std::int64_t>(c) : static_cast<std::int64_t>(c);
    Expr part = Expr::Root{whole(*n)};
    parts.push_back(minus ? Expr(Expr::Negate{std::move(part)}) : std::move(part));
  }
  std::optional<Rational> value = number(*r->radicand);
  if (!value) return;
  std::optional<std::uint64_t> total = small_whole(*value);
  if (!total) return;
  // The right answer comes from the whole radicand: 25 gives c = 5 and rest 1, so 5 against the
  // wrong 7.
  const std::uint64_t c = square_factor(*total).value_or(1);
  // A sum of separate roots below zero is dropped, since a square root is not negative: 25 − 9 − 9
  // is 7, but 5 − 3 − 3 is −1.
  if (signed_sum < 0) return;
  Expr wrong = sum(std::move(parts));
  std::string written = spell(wrong, 0);
  push(Slip::root_of_sum, std::move(wrong), times_root(c, *total / (c * c)),
       {{"root", spell(node, 0)}, {"parts", std::move(written)}}, node, out);
}

void percent_as_whole(const Expr& node, const notation::Notation& row, std::vector<Local>& out) {
  const auto* m = as<Expr::Multiply>(node);
  if (m == nullptr || m->factors.size() != 2) return;
  bool first = true;
  // The first factor is tried first, so when both are over 100 it is the percentage and the second
  // is the number it is taken of.
  std::optional<Rational> p = percent_of(m->factors[0]);
  if (!p) {
    first = false;
    p = percent_of(m->factors[1]);
  }
  if (!p) return;
  const Expr& other = m->factors[first ? 1 : 0];
  std::optional<Rational> w = number(other);
  if (!w) return;
  // The product without the division by 100 is itself the wrong answer: (15/100)·80 gives 1200
  // against 12.
  std::optional<Rational> product = checked(p->mul(*w));
  if (!product) return;
  std::optional<Rational> right = checked(product->div(rat(100)));
  if (!right) return;
  std::string pt = decimal(*p, row).value_or(spell(num(*p), 0));
  std::string wt = spell(other, 0);
  push(Slip::percent_as_whole, num(*product), num(*right), {{"percent", pt}, {"of", wt}}, node, out);
  // Keeps the order of the factors: "15% de 80" when the percentage comes first, "80·15%" when it
  // comes second.
  placed(out, first ? pt + "% de " + wt : wt + "·" + pt + "%");
}

// The node's kind picks one branch, and the order of calls inside it is the order of the hits in
// out.
void here(const Expr& node, const notation::Notation& row, std::vector<Local>& out) {
  if (const auto* d = as<Expr::Divide>(node)) {
    exponents_divided(node, *d, out);
    simplified_one_part(node, *d, out);
    divisor_not_inverted(node, *d, out);
    division_as_product(node, *d, row, out);
  } else if (const auto* p = as<Expr::IntegerPower>(node)) {
    exponents_added(node, *p, out);
    zero_or_negative_power(node, *p, out);
  } else if (const auto* r = as<Expr::Root>(node)) {
    // A sum under the root goes to roots alone. square_not_rooted reads the radicand by value, so
    // it would otherwise also take √(9 + 16) as √25.
    if (as<Expr::Add>(*r->radicand) != nullptr) {
      roots(node, out);
    } else {
      square_not_rooted(node, *r, out);
    }
  } else if (const auto* m = as<Expr::Multiply>(node); m && m->factors.size() == 2) {
    // Both rules may hit the same product: (1/100)·(3/100) has equal denominators and a
    // percentage.
    denominator_kept(node, *m, out);
    percent_as_whole(node, row, out);
  } else if (const auto* c = as<Expr::Common>(node)) {
    common_values(node, *c, out);
  }
}

}  // namespace lumaro::slips::prealgebra
