/*
 * Finds the operation on both members that turns one equation or inequality into the next, and
 * spells it out as moves. Each line is reduced to the polynomial left minus right; the ratio k of
 * the two differences gives the multiplier, and what then remains between the left members gives
 * the terms to add. Depending on k and on denominators, the terms are moved before or after the
 * multiplication. Throughout, left, right and op hold the line reached so far, and each move is
 * spelt from them.
 */
#include "core/steps/members.hpp"

#include <algorithm>
#include <utility>

#include "core/budget/budget.hpp"
#include "core/slips/build.hpp"
#include "core/slips/canon.hpp"
#include "core/slip_kinds/spell.hpp"
#include "core/steps/collected.hpp"

namespace lumaro::steps {

std::optional<Expr> member_of(const Poly& p, std::string_view letter) {
  // An empty polynomial is zero and must still show as a member, so a 0 is returned rather than an
  // empty sum.
  if (p.terms.empty()) return slips::num(Rational::zero());
  const bool in_letter = std::all_of(p.terms.begin(), p.terms.end(), [&](const auto& entry) {
    const auto& monomial = entry.first;
    return monomial.empty() || (monomial.size() == 1 && monomial[0].first == letter);
  });
  std::vector<Expr> terms;
  if (in_letter) {
    std::vector<std::pair<std::int32_t, Rational>> by_degree;
    for (const auto& [monomial, c] : p.terms)
      by_degree.emplace_back(monomial.empty() ? 0 : static_cast<std::int32_t>(monomial[0].second), c);
    // Puts the highest degree first and the constant, counted as degree 0, last: terms 5, 2x and
    // x² come out as x²+2x+5.
    std::stable_sort(by_degree.begin(), by_degree.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
    for (const auto& [degree, c] : by_degree) terms.push_back(slips::term(c, degree, letter));
    return slips::sum(std::move(terms));
  }
  // With other letters or mixed products the terms keep the polynomial's own order, and one that
  // cannot be spelt makes the whole member none.
  for (const auto& [monomial, c] : p.terms) {
    Poly one;
    one.terms.emplace(monomial, c);
    std::optional<Expr> e = mono(one, letter);
    if (!e) return std::nullopt;
    terms.push_back(std::move(*e));
  }
  return slips::sum(std::move(terms));
}

std::optional<std::vector<Expr>> added(const Poly& difference, std::string_view letter) {
  std::optional<Expr> member = member_of(difference, letter);
  if (!member) return std::nullopt;
  std::vector<Expr> terms = slips::terms(*member);
  // More than three terms to move gives none, which ends the explanation in the callers.
  if (terms.size() > 3) return std::nullopt;
  return terms;
}

namespace {

// Equality, like any other sign not listed, comes back unchanged.
std::string turned(const std::string& op) {
  if (op == "lt") return "gt";
  if (op == "gt") return "lt";
  if (op == "le") return "ge";
  if (op == "ge") return "le";
  return op;
}

std::string text(const Expr& e) { return slips::spell(e, 0); }

std::string line_text(const Expr& left, std::string_view op, const Expr& right) {
  return text(left) + std::string(sign(op)) + text(right);
}

bool differ(const Expr& a, const Expr& b) { return slips::canon(a) != slips::canon(b); }

// Multiplying or dividing both members by one number.
struct Multiplier {
  // When set, `by` is the divisor, the inverse of k, and not k itself.
  bool divide = false;
  Rational by;  // the factor, or the divisor
  bool turns = false;

  std::string of(const Expr& member) const {
    if (divide) return slips::spell(member, 2) + "/" + slips::spell(slips::num(by), 3);
    return dot(slips::num(by), member);
  }
  Link move(const Expr& left, const Expr& right, std::string_view op) const {
    // The sign passed in is the one that holds after the move, so a turned inequality already
    // shows turned on this line.
    std::vector<std::pair<std::string, std::string>> values{{"by", text(slips::num(by))}};
    if (turns) values.emplace_back("turns", "yes");
    return link(divide ? "divide" : "multiply", values, {}, of(left) + std::string(sign(op)) + of(right));
  }
};

// One added or subtracted term is enough for "moved", even if a multiplication follows.
std::string_view rule_of(const std::vector<Link>& links) {
  for (const Link& l : links)
    if (l.does == "add" || l.does == "subtract") return "moved";
  return "both-members";
}

// Appends the terms of `rest` to both members, one move each.
bool move_terms(const Poly& rest, std::string_view letter, Expr& left, Expr& right, std::string_view op,
                std::vector<Link>& links) {
  // Worked out before the members are touched, so a failure leaves left, right and links
  // unchanged.
  std::optional<std::vector<Expr>> terms = added(rest, letter);
  if (!terms) return false;
  for (const Expr& t : *terms) {
    const bool minus = slips::negative(t);
    const Expr shown = minus ? slips::negate(t) : t;
    // The signed term is appended to both members, while the move names its unsigned form: for -3,
    // 2x+3=7 becomes 2x+3-3=7-3 under "subtract" 3.
    left = slips::sum({left, t});
    right = slips::sum({right, t});
    links.push_back(link(minus ? "subtract" : "add", {{"term", text(shown)}}, {}, line_text(left, op, right)));
  }
  return true;
}

// Brings the current members to the next line's members.
std::optional<Chain> finish(std::vector<Link> links, const Expr& left, const Expr& right, const Expr& b0,
                            const Expr& b1, const std::string& written) {
  // Nothing is left to simplify, so no further move is added and the last one takes the written
  // line. Without any move there is nothing to explain.
  if (!differ(left, b0) && !differ(right, b1)) {
    if (links.empty()) return std::nullopt;
    links.back().line = written;
  } else {
    // A cancellation is preferred, but both members must allow it and at least one must have
    // something to cancel; otherwise the members that differ are tidied whole.
    std::optional<std::vector<Part>> cl = cancelled(left, b0);
    std::optional<std::vector<Part>> cr = cancelled(right, b1);
    if (cl && cr && (!cl->empty() || !cr->empty())) {
      std::move(cr->begin(), cr->end(), std::back_inserter(*cl));
      links.push_back(link("cancel", {}, std::move(*cl), written));
    } else {
      std::vector<Part> parts;
      if (differ(left, b0)) parts.push_back(part(text(left), b0));
      if (differ(right, b1)) parts.push_back(part(text(right), b1));
      links.push_back(link("tidy", {}, telling(std::move(parts)), written));
    }
  }
  std::string_view rule = rule_of(links);
  return Chain{"members", std::string(rule), std::move(links), std::nullopt};
}

}  // namespace

std::optional<Chain> both_members(const ScalarItem& previous, const ScalarItem& next, std::string_view letter) {
  const std::optional<Members> pa = two_members(previous);
  const std::optional<Members> pb = two_members(next);
  if (!pa || !pb || !pa->op || !pb->op) return std::nullopt;
  const std::string& op_a = *pa->op;
  const std::string& op_b = *pb->op;
  const Expr& a0 = pa->members[0];
  const Expr& a1 = pa->members[1];
  const Expr& b0 = pb->members[0];
  const Expr& b1 = pb->members[1];
  auto budget = algebra::Budget::default_();
  // All four members must be polynomials; after the first that is not, the rest are skipped.
  const std::optional<Poly> p0 = poly(a0);
  const std::optional<Poly> p1 = p0 ? poly(a1) : std::nullopt;
  const std::optional<Poly> q0 = p1 ? poly(b0) : std::nullopt;
  const std::optional<Poly> q1 = q0 ? poly(b1) : std::nullopt;
  if (!q1) return std::nullopt;
  core::Result<Poly> da = Poly::sub(*p0, *p1, budget);
  core::Result<Poly> db = da ? Poly::sub(*q0, *q1, budget) : core::Result<Poly>(std::unexpected(da.error()));
  // If the first line is an identity its difference is zero, and no ratio can be taken from it.
  if (!db || da->terms.empty()) return std::nullopt;

  // The factor k with Db = k·Da.
  const auto& [first_monomial, first_coefficient] = *da->terms.begin();
  // One shared monomial suggests k; the scaled comparison below then confirms it for all the
  // others. From 2x+3=7 to x=2 the differences are 2x-4 and x-2, so k is 1/2.
  const auto in_db = db->terms.find(first_monomial);
  if (in_db == db->terms.end()) return std::nullopt;
  core::Result<Rational> k = in_db->second.div(first_coefficient);
  if (!k || *k == Rational::zero()) return std::nullopt;
  core::Result<Poly> scaled = Poly::scale(*da, *k, budget);
  if (!scaled || *scaled != *db) return std::nullopt;
  // A negative k must turn an inequality; a line whose sign does not agree is not explained.
  if (op_b != (k->is_negative() ? turned(op_a) : op_a)) return std::nullopt;

  const std::string written = slips::written_item(next);
  core::Result<Rational> inverse = Rational::one().div(*k);
  if (!inverse) return std::nullopt;
  core::Result<Poly> q0_back = Poly::scale(*q0, *inverse, budget);
  if (!q0_back) return std::nullopt;
  // What must be added to both members before multiplying by k. Testing the left member is enough:
  // since the differences are in ratio k, the right one needs the same terms. For 2x+3=7 to x=2 it
  // is 2x-(2x+3) = -3.
  core::Result<Poly> rest = Poly::sub(*q0_back, *p0, budget);
  if (!rest) return std::nullopt;
  std::vector<Link> links;

  // Neither scaled nor moved, so each member was only rewritten. Both must really differ in form,
  // and the middle line shows the new left beside the old right.
  if (k->is_one() && rest->terms.empty()) {
    // Each member rewritten on its own.
    if (!differ(a0, b0) || !differ(a1, b1)) return std::nullopt;
    links.push_back(link("left", {}, {part(text(a0), b0)}, line_text(b0, op_a, a1)));
    links.push_back(link("right", {}, {part(text(a1), b1)}, written));
    return Chain{"members", "each-member", std::move(links), std::nullopt};
  }

  std::optional<Multiplier> multiplier;
  if (!k->is_one()) {
    std::string top = k->numerator();
    if (top.starts_with('-')) top.erase(0, 1);
    // Tested first because -1 also has the numerator 1 once its sign is gone, and would otherwise
    // be shown as a division by -1.
    if (k->neg().is_one()) {
      multiplier = Multiplier{false, *k, false};
    } else if (top == "1") {
      // k = 1/2 becomes division by 2 and k = -1/3 division by -3. An integer k multiplies, and a
      // fraction such as 2/3 is not explained.
      multiplier = Multiplier{true, *inverse, false};
    } else if (k->is_integer()) {
      multiplier = Multiplier{false, *k, false};
    } else {
      return std::nullopt;
    }
    multiplier->turns = k->is_negative() && op_a != "eq";
  }
  bool clears = false;
  // Multiplying by a positive whole number while the previous line has denominators is read as
  // clearing them, and then comes before any moved term.
  if (multiplier && !multiplier->divide && !k->is_negative()) {
    std::vector<Rational> found;
    slips::denominators(a0, found);
    slips::denominators(a1, found);
    clears = !found.empty();
  }
  Expr left = a0;
  Expr right = a1;
  std::string op = op_a;

  if (clears) {
    links.push_back(multiplier->move(left, right, op_b));
    op = op_b;
    // The members are now k times larger, so the terms to move are worked out again at that scale.
    // From x/2+1=3 to x=4, k is 2, the line becomes x+2=6, and the remainder is x-(x+2) = -2.
    core::Result<Poly> kp0 = Poly::scale(*p0, *k, budget);
    core::Result<Poly> cleared = kp0 ? Poly::sub(*q0, *kp0, budget) : core::Result<Poly>(std::unexpected(kp0.error()));
    if (!cleared) return std::nullopt;
    *rest = std::move(*cleared);
    // Scales term by term so that each product gets its own part.
    auto scaled_member = [&](const Expr& member, std::vector<Part>& parts) {
      std::vector<Expr> terms;
      for (const Expr& t : slips::terms(member)) {
        Expr e = slips::scale(*k, t, letter);
        parts.push_back(part(dot(slips::num(*k), t), e));
        terms.push_back(std::move(e));
      }
      return slips::sum(std::move(terms));
    };
    std::vector<Part> parts;
    const Expr l2 = scaled_member(left, parts);
    const Expr r2 = scaled_member(right, parts);
    if (!same(l2, slips::product({slips::num(*k), left})) || !same(r2, slips::product({slips::num(*k), right})))
      return std::nullopt;
    if (rest->terms.empty()) {
      // The term-by-term parts lead to the scaled members; if the written ones look different, the
      // parts go from the whole product to what was written instead.
      if (differ(l2, b0) || differ(r2, b1))
        parts = {part(multiplier->of(left), b0), part(multiplier->of(right), b1)};
      links.push_back(link("tidy", {}, std::move(parts), written));
      return Chain{"members", "both-members", std::move(links), std::nullopt};
    }
    links.push_back(link("tidy", {}, std::move(parts), line_text(l2, op, r2)));
    left = l2;
    right = r2;
    if (!move_terms(*rest, letter, left, right, op, links)) return std::nullopt;
    return finish(std::move(links), left, right, b0, b1, written);
  }

  // With k equal to 1 the step consists of moved terms alone.
  if (!multiplier) {
    if (!move_terms(*rest, letter, left, right, op, links)) return std::nullopt;
    return finish(std::move(links), left, right, b0, b1, written);
  }

  // Move first, then multiply or divide, then tidy.
  if (!rest->terms.empty()) {
    if (!move_terms(*rest, letter, left, right, op, links)) return std::nullopt;
    core::Result<Poly> lp = Poly::add(*p0, *rest, budget);
    core::Result<Poly> rp = lp ? Poly::add(*p1, *rest, budget) : core::Result<Poly>(std::unexpected(lp.error()));
    if (!rp) return std::nullopt;
    // The members after the move, simplified before the multiplication is shown. In the 2x+3=7
    // example, 2x+3-3=7-3 becomes 2x=4 here, and the division by 2 then starts from that line.
    std::optional<Expr> l1 = member_of(*lp, letter);
    std::optional<Expr> r1 = l1 ? member_of(*rp, letter) : std::nullopt;
    if (!r1) return std::nullopt;
    std::optional<std::vector<Part>> cl = cancelled(left, *l1);
    std::optional<std::vector<Part>> cr = cancelled(right, *r1);
    if (cl && cr && (!cl->empty() || !cr->empty())) {
      std::move(cr->begin(), cr->end(), std::back_inserter(*cl));
      links.push_back(link("cancel", {}, std::move(*cl), line_text(*l1, op, *r1)));
    } else {
      std::vector<Part> parts;
      if (differ(left, *l1)) parts.push_back(part(text(left), *l1));
      if (differ(right, *r1)) parts.push_back(part(text(right), *r1));
      links.push_back(link("tidy", {}, std::move(parts), line_text(*l1, op, *r1)));
    }
    left = std::move(*l1);
    right = std::move(*r1);
  }
  // Uses the next line's sign: from -2x<6 to x>-3, k is -1/2, and dividing by -2 turns the sign in
  // this move, before the results are tidied.
  links.push_back(multiplier->move(left, right, op_b));
  links.push_back(link("tidy", {},
                       telling({part(multiplier->of(left), b0), part(multiplier->of(right), b1)}), written));
  std::string_view rule = rule_of(links);
  return Chain{"members", std::string(rule), std::move(links), std::nullopt};
}

}  // namespace lumaro::steps
