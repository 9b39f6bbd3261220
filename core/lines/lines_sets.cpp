// Solution sets of relation lines, their comparison by exact sampling, and the
// weighing of a line at given values of its letters.
//
// Invariant of the cut lists: ascending by exact order, no value twice. The
// comparison never weighs more than 32 cuts (65 samples per line) besides the
// sixteen trial integers, so its cost is bounded before any sample is taken.
#include <set>

#include "core/lines/lines.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/support/result.hpp"

namespace lumaro::algebra::lines {
namespace {

using exact::Exact;
using polynomial::Form;
using polynomial::Poly;
using scalar::Expr;
using scalar::ScalarItem;

// Checked once both lines have added their cuts, and before the first sample is built.
constexpr std::size_t kMaxCuts = 32;

int sign_of(const Rational& r) {
  const int s = r.sign();
  return s < 0 ? -1 : (s > 0 ? 1 : 0);
}

// Moves a relation to one side: x < 3 becomes the form of x − 3, to be weighed against 0.
core::Result<Form> difference_form(const Expr& left, const Expr& right, Budget& budget) {
  return Form::from_expr(difference(left, right), budget);
}

// Puts `value` in its place in the ascending list `cuts`, dropping a repeat.
core::Result<void> place(std::vector<Exact>& cuts, Exact value, Budget& budget) {
  for (auto it = cuts.begin(); it != cuts.end(); ++it) {
    // Relies on `cuts` being ascending already: the first entry greater than `value` marks its
    // place. With −1 and 3 in the list, 2 goes before 3 and a second 3 is dropped.
    const int order = LUMARO_TRY(Exact::compare(value, *it, budget));
    if (order == 0) return {};
    if (order < 0) {
      cuts.insert(it, std::move(value));
      return {};
    }
  }
  cuts.push_back(std::move(value));
  return {};
}

// Weighs both lines at one rational value and stores that value beside the results, so that the
// verdict can be checked by hand.
core::Result<Shown> at_witness(const ScalarItem& first, const ScalarItem& second, const std::string& letter,
                               const Rational& value, Budget& budget) {
  Values values{{letter, value}};
  shown::At at;
  at.first_sides = LUMARO_TRY(sides(first, values, budget));
  at.second_sides = LUMARO_TRY(sides(second, values, budget));
  for (const auto& [k, v] : values) at.values.emplace_back(k, v);
  return Shown(std::move(at));
}

}  // namespace

// A surd in the numerator, the denominator or a single condition is enough. `sets` and `equations`
// ask this before their root search, which is run on forms without surds.
bool keeps_surd(const Form& form) {
  if (Poly::has_root(form.numerator) || Poly::has_root(form.denominator)) return true;
  for (const Poly& c : form.conditions)
    if (Poly::has_root(c)) return true;
  return false;
}

bool keeps_surd(const Set& set) {
  for (const Part& part : set.parts)
    if (keeps_surd(part.form)) return true;
  return false;
}

// A lone relation leaves `conjunctive` as it is, which does not matter: with one part, "all hold"
// and "any holds" agree. Lines that are neither a relation nor joined relations end in the error.
core::Result<Set> Set::of(const ScalarItem& item, Budget& budget) {
  Set set;
  if (const auto* relation = std::get_if<ScalarItem::Relation>(&item)) {
    set.parts.push_back(Part{LUMARO_TRY(difference_form(relation->left, relation->right, budget)), relation->operator_});
    return set;
  }
  if (const auto* joined = std::get_if<ScalarItem::Joined>(&item)) {
    // A joiner other than "and" is read as "or".
    set.conjunctive = joined->joiner == "and";
    for (const scalar::Related& r : joined->relations)
      set.parts.push_back(Part{LUMARO_TRY(difference_form(r.left, r.right, budget)), r.operator_});
    return set;
  }
  return std::unexpected(error("check_unavailable", "Only relations are sets of values."));
}

// Collects the points where a part can change its truth: the roots of numerators, denominators and
// conditions. Between neighbouring cuts none of these polynomials changes sign, so one sample
// speaks for the whole interval. For (x − 3)/(x − 1) < 0 the cuts are 1 and 3. The list is added
// to, not cleared, so two sets can share one. False means a degree above two was met, and the list
// may then be partly filled.
core::Result<bool> Set::cuts(const Set& set, std::string_view letter, std::vector<Exact>& cuts, Budget& budget) {
  for (const Part& part : set.parts) {
    std::vector<const Poly*> polys{&part.form.numerator, &part.form.denominator};
    for (const Poly& c : part.form.conditions) polys.push_back(&c);
    for (const Poly* p : polys) {
      if (Poly::degree(*p, letter) > 2) return false;
      // `false` stands where `solutions` passes its flag for the complex domain: real roots are
      // wanted here.
      auto roots = LUMARO_TRY(Exact::roots(*p, letter, false, budget));
      // The multiplicity can be dropped because both sides of a cut are sampled, not derived from
      // it.
      for (auto& [root, multiplicity] : roots) LUMARO_CHECK(place(cuts, std::move(root), budget));
    }
  }
  return true;
}

// A part with a zero condition or denominator at `value` does not hold, whatever its operator,
// "ne" included. In a line joined by "or" another part can still carry the set.
core::Result<bool> Set::holds(const Set& set, const Exact& value, std::string_view letter, Budget& budget) {
  bool all = true;
  bool any = false;
  for (const Part& part : set.parts) {
    bool part_holds = true;
    for (const Poly& c : part.form.conditions) {
      if (LUMARO_TRY(value.zero_at(c, letter, budget))) {
        part_holds = false;
        break;
      }
    }
    if (part_holds) {
      const int s = LUMARO_TRY(value.sign_at(part.form.denominator, letter, budget));
      if (s == 0) {
        part_holds = false;
      } else {
        // The sign of a quotient is the product of the two signs, so nothing is divided. For (x −
        // 3)/(x − 1) < 0 at x = 2, s = 1 and n = −1 give −1, and "lt" holds.
        const int n = LUMARO_TRY(value.sign_at(part.form.numerator, letter, budget));
        part_holds = truth(s * n, part.operator_);
      }
    }
    all = all && part_holds;
    any = any || part_holds;
  }
  return set.conjunctive ? all : any;
}

// Stricter than `holds` for lines joined by "or": one undefined part makes the whole line
// undefined here.
core::Result<bool> Set::defined(const std::vector<Part>& parts, const Exact& value, std::string_view letter,
                                Budget& budget) {
  for (const Part& part : parts) {
    for (const Poly& c : part.form.conditions)
      if (LUMARO_TRY(value.zero_at(c, letter, budget))) return false;
    if (LUMARO_TRY(value.zero_at(part.form.denominator, letter, budget))) return false;
  }
  return true;
}

// `ordering` is the sign of left minus right. Whatever is not one of the five named operators
// falls through to "greater or equal", so a new operator needs its own test above the last line.
bool truth(int ordering, std::string_view op) {
  if (op == "eq") return ordering == 0;
  if (op == "ne") return ordering != 0;
  if (op == "lt") return ordering < 0;
  if (op == "le") return ordering <= 0;
  if (op == "gt") return ordering > 0;
  return ordering >= 0;
}

// Samples both sets at each cut and once in every interval around the cuts. For x < 3 against x ≤
// 3 the one cut is 3; the samples on either side agree, the sample 3 does not, so the lines
// differ.
core::Result<Compared> sets(const ScalarItem& first, const ScalarItem& second, Budget& budget) {
  const std::vector<std::string> names = letters(first, second);
  // A letter found in one line alone is turned away here as well, so an empty list below means
  // that neither line has a letter.
  if (names.size() > 1 || !same_letters(first, second)) return Compared::unavailable("needs_context");
  if (names.empty()) return Compared::unavailable("check_unavailable");
  const std::string& letter = names.front();

  const Set a = LUMARO_TRY(Set::of(first, budget));
  const Set b = LUMARO_TRY(Set::of(second, budget));
  if (keeps_surd(a) || keeps_surd(b)) return Compared::unavailable("root_unavailable");

  // Both sets feed one list. If the cuts of `b` were left out, `b` could change within an interval
  // that has a single sample.
  std::vector<Exact> cuts;
  if (!LUMARO_TRY(Set::cuts(a, letter, cuts, budget))) return Compared::unavailable("degree_unavailable");
  if (!LUMARO_TRY(Set::cuts(b, letter, cuts, budget))) return Compared::unavailable("degree_unavailable");
  if (cuts.size() > kMaxCuts) return Compared::unavailable("computation_limit");

  std::vector<Exact> samples;
  samples.reserve(2 * cuts.size() + 1);
  std::optional<Exact> lower;
  // Each round adds a rational point below the cut, then the cut itself. An empty `lower` means no
  // bound on that side, so the first sample lies left of all cuts and the one after the loop right
  // of them. Without cuts, that last sample stands for the whole number line.
  for (const Exact& cut : cuts) {
    samples.push_back(Exact::of(LUMARO_TRY(Exact::between(lower, cut, budget))));
    samples.push_back(cut);
    lower = cut;
  }
  samples.push_back(Exact::of(LUMARO_TRY(Exact::between(lower, std::nullopt, budget))));

  // Holds pointers into `samples`, which must not grow from here on.
  std::vector<const Exact*> differing;
  for (const Exact& sample : samples) {
    if (LUMARO_TRY(Set::holds(a, sample, letter, budget)) != LUMARO_TRY(Set::holds(b, sample, letter, budget)))
      differing.push_back(&sample);
  }
  if (differing.empty()) return Compared::same();

  // A small integer is the easiest witness to check; one where both lines are
  // defined is better still.
  std::optional<Rational> separating;
  // Values where the lines agree are passed over. The first separating value is kept as a fallback
  // while the search goes on for one where both lines are defined.
  for (long trial : kTrialValues) {
    const Exact v = Exact::of(rational(trial));
    if (LUMARO_TRY(Set::holds(a, v, letter, budget)) == LUMARO_TRY(Set::holds(b, v, letter, budget))) continue;
    if (LUMARO_TRY(Set::defined(a.parts, v, letter, budget)) && LUMARO_TRY(Set::defined(b.parts, v, letter, budget))) {
      separating = rational(trial);
      break;
    }
    if (!separating) separating = rational(trial);
  }
  // A differing stretch can be too narrow to contain a trial integer, or lie beyond them. The
  // samples taken between cuts are rational, so such a stretch still yields a rational witness.
  if (!separating) {
    for (const Exact* sample : differing) {
      if (const auto* r = std::get_if<Rational>(&sample->value)) {
        separating = *r;
        break;
      }
    }
  }
  if (separating) return Compared::differs(LUMARO_TRY(at_witness(first, second, letter, *separating, budget)));

  // What remains are irrational cuts: x² < 2 against x² ≤ 2 differs at −√2 and √2 alone, and the
  // smaller is shown. The last field tells whether the first line holds there; the second does the
  // opposite.
  const Exact& surd = *differing.front();
  shown::Surd witness{letter, LUMARO_TRY(notation(surd)), surd, LUMARO_TRY(Set::holds(a, surd, letter, budget))};
  return Compared::differs(std::move(witness));
}

// ---- Weighing a line at values ----

core::Result<std::optional<Form>> exact(const Expr& expr, const Values& values, Budget& budget) {
  auto form = Form::from_expr(substitute(expr, values), budget);
  if (!form) {
    // Being undefined at these values is an answer, given as an empty optional. Other errors are
    // passed on to the caller.
    if (form.error().code == "undefined_expression") return std::optional<Form>();
    return std::unexpected(std::move(form).error());
  }
  return std::optional<Form>(std::move(*form));
}

// Empty in two cases: the expression is undefined here, or it is defined but has no rational
// value. `exact` tells them apart.
core::Result<std::optional<Rational>> worth(const Expr& expr, const Values& values, Budget& budget) {
  const std::optional<Form> form = LUMARO_TRY(exact(expr, values, budget));
  if (!form) return std::optional<Rational>();
  return Form::scalar(*form);
}

core::Result<Member> member(std::string_view op, const Expr& left, const Expr& right, const Values& values,
                            Budget& budget) {
  Member out;
  out.operator_ = std::string(op);
  out.left = LUMARO_TRY(worth(left, values, budget));
  out.right = LUMARO_TRY(worth(right, values, budget));
  // When a side has no rational value, `holds` keeps the value a new `Member` starts with.
  if (out.left && out.right) out.holds = truth(sign_of(LUMARO_TRY(out.left->sub(*out.right))), op);
  return out;
}

core::Result<Sides> sides(const ScalarItem& item, const Values& values, Budget& budget) {
  Sides out;
  if (const auto* e = std::get_if<ScalarItem::Expression>(&item)) {
    const std::optional<Form> form = LUMARO_TRY(exact(e->value, values, budget));
    if (!form) return out;
    out.value = LUMARO_TRY(Form::scalar(*form));
    // A defined value such as √2 has no rational to show, so its notation is given instead.
    if (!out.value && Poly::has_root(form->numerator)) out.notation = Form::latex(*form);
    out.defined = true;
    return out;
  }
  if (const auto* r = std::get_if<ScalarItem::Relation>(&item)) {
    Member m = LUMARO_TRY(member(r->operator_, r->left, r->right, values, budget));
    out.left = m.left;
    out.right = m.right;
    if (m.left && m.right) out.value = LUMARO_TRY(m.left->sub(*m.right));
    out.defined = m.left && m.right;
    // For "eq", `holds` and `relations` stay empty, and `holds_at` decides by whether `value` is
    // zero.
    if (r->operator_ != "eq") {
      out.holds = m.holds;
      out.relations.push_back(std::move(m));
    }
    return out;
  }
  if (const auto* j = std::get_if<ScalarItem::Joined>(&item)) {
    bool all = true;
    bool any = false;
    bool defined = true;
    // Every relation is weighed even once the outcome is settled, because `relations` lists them
    // all. A single side without a rational value makes the whole line undefined.
    for (const scalar::Related& r : j->relations) {
      Member m = LUMARO_TRY(member(r.operator_, r.left, r.right, values, budget));
      all = all && m.holds;
      any = any || m.holds;
      defined = defined && m.left && m.right;
      out.relations.push_back(std::move(m));
    }
    out.joiner = j->joiner;
    out.holds = j->joiner == "and" ? all : any;
    out.defined = defined;
    return out;
  }
  return out;  // a function definition is weighed nowhere
}

core::Result<Sides> sides_at(const ScalarItem& item, const Values& values, Budget& budget) {
  return sides(item, values, budget);
}

// A defined line without `holds` is an equation or an expression, and it holds where its value is
// zero: 2·x = 6 at x = 3 gives 6 − 6 = 0.
core::Result<bool> holds_at(const ScalarItem& item, const Values& values, Budget& budget) {
  const Sides s = LUMARO_TRY(sides(item, values, budget));
  if (!s.defined) return false;
  if (s.holds) return *s.holds;
  return s.value && sign_of(*s.value) == 0;
}

// The ordered set drops repeats and sorts the names, so the result does not depend on which line
// comes first.
std::vector<std::string> letters(const ScalarItem& first, const ScalarItem& second) {
  std::set<std::string> all;
  for (const Expr& e : first.expressions()) e.symbols(all);
  for (const Expr& e : second.expressions()) e.symbols(all);
  return {all.begin(), all.end()};
}

bool same_letters(const ScalarItem& first, const ScalarItem& second) {
  std::set<std::string> a;
  std::set<std::string> b;
  for (const Expr& e : first.expressions()) e.symbols(a);
  for (const Expr& e : second.expressions()) e.symbols(b);
  return a == b;
}

// ---- Writing exact values ----

core::Result<std::string> notation(const Exact& value) {
  if (const auto* r = std::get_if<Rational>(&value.value)) return r->latex();
  const auto& root = std::get<exact::QuadraticRoot>(value.value);
  // The root of x² + b·x + c (a stored root is monic; divide through if not).
  Rational b = root.b;
  Rational c = root.c;
  if (!root.a.is_one()) {
    b = LUMARO_TRY(b.div(root.a));
    c = LUMARO_TRY(c.div(root.a));
  }
  const Rational d = LUMARO_TRY(LUMARO_TRY(b.mul(b)).sub(LUMARO_TRY(rational(4).mul(c))));
  const mpz_class q = d.gmp_denominator();
  // √(p/q) equals √(p·q)/q, which leaves an integer under the root: d = 5/4 gives q = 4 and r =
  // 20.
  mpz_class r = d.gmp_numerator() * q;
  mpz_class f = 1;
  // Moves square factors out of r: 20 becomes 5 with f = 2. A composite k finds nothing left to
  // take, as its primes came earlier. The cap bounds the work; a square factor beyond it stays
  // under the root, where the value is still exact. A negative r ends the loop at once.
  for (long k = 2, tried = 0; tried < 100'000; ++k, ++tried) {
    const mpz_class square = mpz_class(k) * k;
    if (square > r) break;
    while (mpz_divisible_p(r.get_mpz_t(), square.get_mpz_t())) {
      r /= square;
      f *= k;
    }
  }
  const Rational a = LUMARO_TRY(b.neg().div(rational(2)));
  // √d/2 is f·√r/(2q): for d = 5/4 that is 2·√5/8, or √5/4. GMP does not reduce a fraction built
  // from two integers, and the cases below depend on lowest terms.
  mpq_class scaled(f, 2 * q);
  scaled.canonicalize();
  const Rational coefficient = LUMARO_TRY(Rational::bounded(std::move(scaled)));
  const std::string root_text = "\\sqrt{" + r.get_str() + "}";
  std::string term;
  // The coefficient is positive, so the sign is left to `minus`. Beside √5, the coefficients 1, 2,
  // 1/4 and 3/4 are written √5, 2√5, √5/4 and 3√5/4.
  if (coefficient.is_one()) {
    term = root_text;
  } else if (coefficient.is_integer()) {
    term = coefficient.latex() + root_text;
  } else if (coefficient.gmp_numerator() == 1) {
    term = "\\frac{" + root_text + "}{" + coefficient.denominator() + "}";
  } else {
    term = "\\frac{" + coefficient.numerator() + root_text + "}{" + coefficient.denominator() + "}";
  }
  const bool minus = root.minus();
  // Without a rational part the sign is a prefix, as in −√2; otherwise it stands between the
  // terms, as in 1 − √2.
  if (sign_of(a) == 0) return (minus ? "-" : "") + term;
  return a.latex() + " " + (minus ? "-" : "+") + " " + term;
}

// ---- JSON of weighed lines ----

namespace {
// A missing value is written as null, so its key is still present in the output.
json::Value optional_json(const std::optional<Rational>& r) { return r ? r->json_value() : json::Value(nullptr); }
}  // namespace

json::Value Member::json_value() const {
  json::Value out = json::Value::object();
  out["left"] = optional_json(left);
  out["right"] = optional_json(right);
  out["operator"] = operator_;
  out["holds"] = holds;
  return out;
}

json::Value Sides::json_value() const {
  json::Value out = json::Value::object();
  out["left"] = optional_json(left);
  out["right"] = optional_json(right);
  out["defined"] = defined;
  if (notation) out["notation"] = *notation;
  // Equations and plain expressions have no `holds`, so these keys are left out for them. `sides`
  // sets a joiner together with `holds`, so nesting it here loses nothing.
  if (holds) {
    out["holds"] = *holds;
    json::Value list = json::Value::array();
    for (const Member& m : relations) list.push_back(m.json_value());
    out["relations"] = std::move(list);
    if (joiner) out["joiner"] = *joiner;
  }
  return out;
}

}  // namespace lumaro::algebra::lines
