/*
 * Explains a factorisation by matching addends of the two members. Both are split once into a
 * Shape, after they are found equal as polynomials, and the methods read that Shape in turn. A
 * method that does not fit answers none and leaves the field to the next; only square can also end
 * the whole search. Some methods index addends directly and rely on the counts that factorised
 * checks before calling them.
 */
#include "core/steps/factorised.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "core/slips/build.hpp"
#include "core/slips/canon.hpp"
#include "core/slip_kinds/spell.hpp"
#include "core/steps/collected.hpp"
#include "core/steps/priority.hpp"
#include "core/steps/two_numbers.hpp"

namespace lumaro::steps {

namespace {

// Holds references and a view of the caller's arguments, so a Shape must not outlive the
// factorised call that builds it. It is filled by position there, so the field order matters. The
// line in target closes the last link of each chain.
struct Shape {
  const Expr& from;
  const Expr& to;
  const Frame& frame;
  std::string_view letter;
  std::vector<Expr> a;  // addends of from
  std::vector<Expr> b;  // addends of to
  std::string target;   // the written line
};

// For methods that need a single move. Grouping and the common bracket also pass the rule
// "common-factor", so only the link's own name tells those cases apart.
Chain one_link(std::string_view rule, Link l) {
  Chain chain{"factorised", std::string(rule), {}, std::nullopt};
  chain.links.push_back(std::move(l));
  return chain;
}

// Exactly two factors, both sums: (x+2)(x+3) passes, while x(x+2), 2(x+1)(x+3) and the power
// (x+3)² do not.
bool two_brackets(const Expr& e) {
  const auto* m = std::get_if<Expr::Multiply>(&e);
  return m != nullptr && m->factors.size() == 2 && std::holds_alternative<Expr::Add>(m->factors[0]) &&
         std::holds_alternative<Expr::Add>(m->factors[1]);
}

std::optional<Chain> common_factor(const Shape& s) {
  std::optional<std::pair<Expr, Expr>> out = outside(s.b[0]);
  if (!out) return std::nullopt;
  const auto& [k, sum] = *out;
  const std::vector<Expr> c = slips::terms(sum);
  // Terms are paired by position, so the bracket must list them in the order of the original
  // addends. For 6x+9 = 3(2x+3), k is 3 and the checks are 3·2x against 6x and 3·3 against 9; one
  // mismatch rejects the method.
  if (c.size() != s.a.size()) return std::nullopt;
  std::vector<Part> parts;
  for (std::size_t i = 0; i < c.size(); ++i) {
    std::optional<Expr> product = mul_terms(k, c[i], s.letter);
    if (!product || !same(*product, s.a[i])) return std::nullopt;
    parts.push_back(Part{slips::spell(s.a[i], 1), dot(k, c[i]), {}, {}, {}, {}});
  }
  return one_link("common-factor", link("common", {{"factor", slips::spell(k, 0)}}, std::move(parts), s.target));
}

std::optional<Chain> grouping(const Shape& s) {
  // Indexing is covered by the caller's test for four addends against two. Only neighbours are
  // paired, first with second and third with fourth, and each pair must equal the written product
  // in the same place.
  const Expr g1 = slips::sum({s.a[0], s.a[1]});
  const Expr g2 = slips::sum({s.a[2], s.a[3]});
  if (!outside(s.b[0]) || !outside(s.b[1])) return std::nullopt;
  if (!same(g1, s.b[0]) || !same(g2, s.b[1])) return std::nullopt;
  std::vector<Part> parts{part(slips::spell(g1, 0), s.b[0]), part(slips::spell(g2, 0), s.b[1])};
  return one_link("common-factor", link("group", {}, std::move(parts), s.target));
}

std::optional<Chain> common_bracket(const Shape& s) {
  std::vector<Expr> sums;
  // Each addend must split into a factor and a sum, as x(x+2)+3(x+2) does with x+2 both times. One
  // addend without a bracket rejects the method.
  for (const Expr& t : s.a) {
    std::optional<std::pair<Expr, Expr>> out = outside(t);
    if (!out) return std::nullopt;
    sums.push_back(std::move(out->second));
  }
  if (!two_brackets(s.b[0])) return std::nullopt;
  // Canonical forms are compared, but the factor shown to the learner is spelt from the first
  // addend's bracket as it stands.
  const Expr first = slips::canon(sums[0]);
  for (const Expr& sum : sums)
    if (slips::canon(sum) != first) return std::nullopt;
  return one_link("common-factor",
                  link("common-bracket", {{"factor", "(" + slips::spell(sums[0], 0) + ")"}}, {}, s.target));
}

std::optional<Chain> difference_of_squares(const Shape& s) {
  const std::optional<Expr> p = root_of(s.a[0], s.letter);
  // The second addend must be a negation at its top; its inside is what needs a root. For 4x²-9
  // the roots are 2x and 3.
  const auto* minus = std::get_if<Expr::Negate>(&s.a[1]);
  if (!p || minus == nullptr) return std::nullopt;
  const Expr& w = *minus->value;
  const std::optional<Expr> q = root_of(w, s.letter);
  if (!q) return std::nullopt;
  std::vector<Part> parts;
  const std::string a0 = slips::spell(s.a[0], 0);
  // A part is made only where the addend is not already spelt as the square of its root. When
  // neither needs one, the "squares" move is left out and the chain has just the "difference"
  // move.
  if (a0 != squared(*p)) parts.push_back(Part{a0, squared(*p), {}, {}, {}, {}});
  const std::string w0 = slips::spell(w, 0);
  if (w0 != squared(*q)) parts.push_back(Part{w0, squared(*q), {}, {}, {}, {}});
  Chain chain{"factorised", "difference-of-squares", {}, std::nullopt};
  if (!parts.empty())
    chain.links.push_back(link("squares", {}, std::move(parts), s.frame.line(squared(*p) + "-" + squared(*q))));
  chain.links.push_back(
      link("difference", {{"first", slips::spell(*p, 0)}, {"second", slips::spell(*q, 0)}}, {}, s.target));
  return chain;
}

// Drops brackets and minus signs so that two spellings can be compared regardless of sign.
std::string unsigned_text(std::string text) {
  std::erase_if(text, [](char c) { return c == '(' || c == ')' || c == '-'; });
  return text;
}

// The square of a sum or difference. The outer none ends the whole search;
// an inner none lets the last method try.
std::optional<std::optional<Chain>> square(const Shape& s) {
  // An engaged outer optional around an empty chain, meaning that this method does not fit but the
  // search goes on.
  const std::optional<std::optional<Chain>> next_method{std::optional<Chain>{}};
  std::optional<std::size_t> k;
  Expr u;
  Expr v;
  // Stops at the first addend that is a second power of a two-term base; later squares are not
  // looked at.
  for (std::size_t i = 0; i < s.b.size() && !k; ++i) {
    const auto* p = std::get_if<Expr::IntegerPower>(&s.b[i]);
    if (p == nullptr || p->exponent != 2) continue;
    std::vector<Expr> uv = slips::terms(*p->base);
    if (uv.size() != 2) continue;
    k = i;
    u = std::move(uv[0]);
    v = std::move(uv[1]);
  }
  if (!k) return next_method;
  // The sign of v picks the rule and stays in the products below, while b is the unsigned second
  // term used for display.
  const bool minus = slips::negative(v);
  const Expr b = minus ? slips::negate(v) : v;
  const std::optional<Expr> uv = mul_terms(u, v, s.letter);
  const std::optional<Expr> middle = uv ? mul_terms(slips::num(slips::rat(2)), *uv, s.letter) : std::nullopt;
  const std::optional<Expr> first = middle ? mul_terms(u, u, s.letter) : std::nullopt;
  const std::optional<Expr> last = first ? mul_terms(v, v, s.letter) : std::nullopt;
  if (!last) return std::nullopt;
  const std::size_t n = s.a.size();
  // One square replaces three addends, so `from` must have two more than `to`, which also keeps
  // index k+2 in range. For x²+6x+9 = (x+3)², k is 0, n is 3, and x², 2·x·3 and 9 are matched in
  // that order.
  if (*k + 3 > n || n != s.b.size() + 2) return next_method;
  if (!same(s.a[*k], *first) || !same(s.a[*k + 1], *middle) || !same(s.a[*k + 2], *last)) return next_method;
  const std::string t1 = squared(u);
  const std::string t2 = "2·" + slips::spell(b, 4) + "·" + slips::spell(u, 4);
  const std::string t3 = squared(b);
  // t2 is spelt from the unsigned b, so the minus is put back here according to the actual middle
  // addend.
  const std::string signed_middle = slips::negative(s.a[*k + 1]) ? "-" + t2 : t2;
  std::vector<Part> parts;
  const std::string texts[] = {t1, t2, t3};
  for (std::size_t j = 0; j < 3; ++j) {
    std::string written = slips::spell(slips::canon(s.a[*k + j]), 1);
    // An addend that already reads like its square form gets no part. The leading minus of the
    // others is dropped because the sign is shown in the line, not in the part.
    if (unsigned_text(written) == unsigned_text(texts[j])) continue;
    written.erase(0, written.find_first_not_of('-'));
    parts.push_back(Part{std::move(written), texts[j], {}, {}, {}, {}});
  }
  // Addends around the three matched ones are copied unchanged, so the line still shows the whole
  // member.
  std::vector<std::string> line;
  for (std::size_t i = 0; i < *k; ++i) line.push_back(slips::spell(s.a[i], 1));
  line.insert(line.end(), {t1, signed_middle, t3});
  for (std::size_t i = *k + 3; i < n; ++i) line.push_back(slips::spell(s.a[i], 1));
  Chain chain{"factorised", minus ? "square-of-difference" : "square-of-sum", {}, std::nullopt};
  chain.links.push_back(link("square-parts", {}, std::move(parts), s.frame.line(join(line))));
  chain.links.push_back(
      link("square-back", {{"first", slips::spell(u, 0)}, {"second", slips::spell(b, 0)}}, {}, s.target));
  return std::optional<Chain>{std::move(chain)};
}

std::optional<Chain> two_numbers_method(const Shape& s) {
  if (s.b.size() != 1 || s.a.size() != 3 || !two_brackets(s.b[0])) return std::nullopt;
  const std::optional<slips::Quadratic> q = slips::quadratic(s.from, s.letter);
  if (!q) return std::nullopt;
  std::optional<TwoNumbers> found = two_numbers(s.from, *q);
  if (!found) return std::nullopt;
  const std::optional<std::int64_t> a = int64((*q)[2]);
  const std::optional<std::int64_t> c = int64((*q)[0]);
  if (!a || !c) return std::nullopt;
  auto term = [&](std::int64_t coefficient, std::int32_t degree) {
    return slips::term(slips::rat(coefficient), degree, s.letter);
  };
  // The order of the two numbers decides which one is grouped with the x² term, so both orders are
  // tried and the first that groups is kept.
  const std::pair<std::int64_t, std::int64_t> tries[] = {{found->m, found->n}, {found->n, found->m}};
  for (const auto& [mm, nn] : tries) {
    // Euclid's algorithm on a and mm. Remainders keep the sign of the dividend, so g can end up
    // negative and is made positive below.
    std::int64_t g = *a;
    std::int64_t r = mm;
    while (r != 0) {
      const std::int64_t t = g % r;
      g = r;
      r = t;
    }
    std::int64_t scale = g < 0 ? -g : g;
    if (scale < 2) scale = 1;
    const std::int64_t aq = *a / scale;
    const std::int64_t ap = mm / scale;
    // Guards the remainders and divisions that follow against a zero divisor.
    if (ap == 0 || aq == 0) continue;
    // Both groups must leave the same bracket aq·x+ap. For 2x²+7x+3 with mm = 1 and nn = 6, scale
    // is 1, aq is 2, ap is 1, and 6/2 = 3/1 gives cp = 3, so the line becomes x(2x+1)+3(2x+1).
    if (nn % aq != 0 || *c % ap != 0 || nn / aq != *c / ap) continue;
    const std::int64_t cp = nn / aq;
    const Expr s1 = slips::sum({term(aq, 1), slips::num(slips::rat(ap))});
    const Expr s4 = slips::sum({term(*a, 2), term(mm, 1), term(nn, 1), slips::num(slips::rat(*c))});
    const Expr g1 = slips::product({term(scale, 1), s1});
    const Expr g2 = product_signed(cp, s1);
    const Expr s2 = slips::sum({g1, g2});
    if (!same(s4, s.from) || !same(s2, s.from)) continue;
    const std::vector<Expr> s4_terms = slips::terms(s4);
    const std::vector<Expr> s2_terms = slips::terms(s2);
    // The group parts index four and two addends, so a sum that came out shorter cannot be used.
    if (s4_terms.size() != 4 || s2_terms.size() != 2) continue;
    // The links are moved out only here, after the last `continue`, so a second try still finds
    // them intact.
    Chain chain{"factorised", "two-numbers", std::move(found->links), std::nullopt};
    const std::string bq = slips::spell(slips::term((*q)[1], 1, s.letter), 1);
    chain.links.push_back(link("part-with", {{"term", bq}},
                               {part(bq, slips::sum({term(mm, 1), term(nn, 1)}))},
                               s.frame.line(slips::spell(s4, 0))));
    chain.links.push_back(link("group", {},
                               {part(slips::spell(slips::sum({s4_terms[0], s4_terms[1]}), 0), s2_terms[0]),
                                part(slips::spell(slips::sum({s4_terms[2], s4_terms[3]}), 0), s2_terms[1])},
                               s.frame.line(slips::spell(s2, 0))));
    chain.links.push_back(link("common-bracket", {{"factor", "(" + slips::spell(s1, 0) + ")"}}, {}, s.target));
    return chain;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Chain> factorised(const Expr& from, const Expr& to, const Frame& frame, std::string_view letter) {
  // Methods such as the common bracket check only the shape of `to`, so this equality is what ties
  // their result to it.
  if (!same(from, to)) return std::nullopt;
  const Shape s{from, to, frame, letter, slips::terms(from), slips::terms(to), frame.line(slips::spell(to, 0))};
  const std::size_t n = s.a.size();
  const std::size_t m = s.b.size();
  if (m == 1 && n >= 2)
    if (auto c = common_factor(s)) return c;
  if (n == 4 && m == 2)
    if (auto c = grouping(s)) return c;
  if (m == 1 && n >= 2) {
    if (auto c = common_bracket(s)) return c;
    if (n == 2 && two_brackets(s.b[0]))
      if (auto c = difference_of_squares(s)) return c;
  }
  // Two levels are read: an empty outer value ends the search, an empty inner one lets the
  // two-numbers method run.
  std::optional<std::optional<Chain>> sq = square(s);
  if (!sq) return std::nullopt;
  if (*sq) return std::move(*sq);
  return two_numbers_method(s);
}

}  // namespace lumaro::steps
