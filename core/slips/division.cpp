/*
 * Turns a division of whole-number literals into its exact quotient and remainder, then rebuilds
 * the right result and its wrong versions as expressions. The entry point here checks the operands
 * first and passes the figures on to the helpers, which find dropped zeros by editing the
 * quotient's decimal text. Nothing is kept between calls; hits are appended to the caller's
 * vector.
 */
#include "core/slips/division.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "core/numbers/rational.hpp"
#include "core/slips/build.hpp"
#include "core/slips/common.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::slips::division {

namespace {

using scalar::Expr;

// A whole number as a rational node. Every number built here is at most the
// dividend, which came from a bounded rational, so the bound holds.
Expr node(const mpz_class& w) { return Expr::Rational{Rational::bounded(mpq_class(w)).value()}; }

Named figures(const mpz_class& n, const mpz_class& d, const mpz_class& q, const mpz_class& r) {
  return {{"dividend", n.get_str()}, {"divisor", d.get_str()}, {"quotient", q.get_str()}, {"remainder", r.get_str()}};
}

// A decimal text with an optional sign, read as a whole number.
std::optional<mpz_class> read_whole(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  // A sign alone or an empty text stops here, so text.front() below has a character to read.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // The base is given as 10 because a deletion can leave leading zeros: 105 without its 1 would
  // still have to read "05" as 5.
  mpz_class value(std::string(digits), 10);
  if (text.front() == '-') value = -value;
  return value;
}

}  // namespace

// For 2045 by 5, the 2 gives a leading zero, 20 gives 4 with nothing left, and the next digit 4 is
// smaller than 5, so the step is {"20", "4"}.
std::optional<ZeroStep> zero_step_of(const mpz_class& n, const mpz_class& d) {
  if (d == 0 || n < d) return std::nullopt;
  const std::string digits = n.get_str();
  mpz_class partial = 0;
  bool started = false;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const char c = digits[i];
    if (c < '0' || c > '9') return std::nullopt;
    partial = partial * 10 + (c - '0');
    mpz_class q = partial / d;
    // This test comes before started is set, which keeps zeros ahead of the first quotient digit
    // from counting.
    if (started && q == 0) return ZeroStep{digits.substr(0, i), partial.get_str()};
    if (q != 0) started = true;
    partial -= q * d;
  }
  return std::nullopt;
}

std::optional<mpz_class> whole_of(const Expr& e) {
  const auto* r = std::get_if<Expr::Rational>(&e);
  if (r == nullptr || !r->value.is_integer() || r->value.is_negative()) return std::nullopt;
  return mpz_class(r->value.gmp_numerator());
}

Expr with_remainder(const mpz_class& q, const mpz_class& r, const mpz_class& d) {
  if (r == 0) return node(q);
  return sum({node(q), Expr::Divide{node(r), node(d)}});
}

std::vector<mpz_class> without_a_zero(const mpz_class& q) {
  std::vector<mpz_class> out;
  const std::string t = q.get_str();
  if (t.size() <= 1) return out;
  std::vector<std::string> offered;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i] == '0') offered.push_back(t.substr(0, i) + t.substr(i + 1));
  std::string bare;
  for (char c : t)
    if (c != '0') bare += c;
  offered.push_back(std::move(bare));
  for (const std::string& text : offered) {
    std::optional<mpz_class> value = read_whole(text);
    // A quotient without a 0 offers just itself as the bare text and is dropped here. For 100,
    // both single deletions give 10 and the bare text gives 1, so the result is 10, 1.
    if (!value || *value == 0 || *value == q) continue;
    if (std::find(out.begin(), out.end(), *value) != out.end()) continue;
    out.push_back(std::move(*value));
  }
  return out;
}

void here(const Expr& p, std::vector<Local>& out) {
  const auto* division = std::get_if<Expr::Divide>(&p);
  if (division == nullptr) return;
  std::optional<mpz_class> n = whole_of(*division->numerator);
  std::optional<mpz_class> d = whole_of(*division->denominator);
  // With n at least d the quotient is at least 1, so a zero found in it stands after its first
  // digit.
  if (!n || !d || *d <= 1 || *n < *d) return;
  const mpz_class q = *n / *d;
  const mpz_class r = *n - *d * q;
  const Expr right = with_remainder(q, r, *d);
  const std::optional<ZeroStep> step = zero_step_of(*n, *d);
  // The wrong quotient keeps the true remainder, so the dropped zero is the one difference. The
  // first zero step goes with each written quotient, even one that lost a later zero.
  for (const mpz_class& written : without_a_zero(q)) {
    Named values = figures(*n, *d, q, r);
    values.emplace_back("written", written.get_str());
    if (step) {
      values.emplace_back("before", step->before);
      values.emplace_back("small", step->small);
    }
    push(Slip::quotient_zero, with_remainder(written, r, *d), right, std::move(values), p, out);
  }
  if (r != 0) push(Slip::remainder_dropped, node(q), right, figures(*n, *d, q, r), p, out);
}

}  // namespace lumaro::slips::division
