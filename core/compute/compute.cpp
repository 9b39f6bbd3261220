#include "core/compute/compute.hpp"

#include <cstdint>
#include <utility>
#include <vector>

#include "core/workbench/compiled.hpp"
#include "core/json/record.hpp"
#include "core/parser/parser.hpp"
#include "core/support/result.hpp"
#include "core/compute/coefficients.hpp"
#include "core/scalar/symbols.hpp"

namespace lumaro::scalar {
namespace {

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Commands whose braced argument is words, not mathematics.
bool takes_words(std::string_view command) {
  return command == "text" || command == "mathrm" || command == "operatorname" || command == "textrm" ||
         command == "mbox";
}

constexpr std::uint64_t kComputeCharge = 4;

MathError joined_refusal() {
  return err("relation_unavailable", "Relations joined by ∧ or ∨ are compared as sets, not calculated here.");
}

MathError inequality_refusal() {
  return err("relation_unavailable",
             "This relation is preserved; inequality solving is not available in this profile.");
}

MathError sides_disagree() {
  return err("check_failed", "The original equation sides disagree at this solution.");
}

MathError degree_refusal() {
  return err("degree_unavailable", "Polynomial calculation currently supports degree at most two.");
}

bool above_quadratic(const TargetPolynomial& form) { return !form.empty() && form.rbegin()->first > 2; }

TargetPolynomial negated(TargetPolynomial form) {
  for (auto& [power, coefficient] : form) coefficient = coefficient.neg();
  return form;
}

// The polynomial the workbench's parser reads from poly_text(form), built
// straight from the form. The text "(k)*x^p+…" always reads back as the form
// itself (every coefficient is reduced and fits the reader's limits), so only
// the parser's charges are reproduced here, unit for unit and in its order,
// so that a counter near its limit fails at the same step as the parse would.
core::Result<parser::Polynomial> read_form(const TargetPolynomial& form, std::uint64_t& work) {
  parser::Polynomial out;
  bool first = true;
  for (const auto& [power, coefficient] : form) {
    // "(k)": a minus sign negates the literal and its polynomial, "/d" divides both.
    if (coefficient.is_negative()) {
      LUMARO_CHECK(parser::charge(work, 1));
      LUMARO_CHECK(parser::charge(work, 1));
    }
    if (!coefficient.is_integer()) {
      LUMARO_CHECK(parser::charge(work, 1));
      LUMARO_CHECK(parser::charge(work, 1));
    }
    if (power == 2) LUMARO_CHECK(parser::charge(work, 2));  // x^2 is x·x
    LUMARO_CHECK(parser::charge(work, 2));                  // (k)*x^p
    if (!first) LUMARO_CHECK(parser::charge(work, 1));      // … + term
    first = false;
    out.terms.emplace_hint(out.terms.end(), parser::Key{power, 0}, coefficient);
  }
  return out;
}

// The workbench result of a form of degree at most two, at c = 0, into `out`;
// `charged` is what it used. The workbench counts on a plain counter; what it
// used, also before a refusal, is carried over to the caller's budget.
core::Result<void> workbench(const TargetPolynomial& form, Domain domain, Budget& budget, MathResult& out,
                             std::uint64_t& charged) {
  const std::uint64_t before = budget.charged();
  std::uint64_t work = before;
  core::Result<MathResult> result = [&]() -> core::Result<MathResult> {
    std::string text = poly_text(form);
    if (text.size() > parser::kMaxCharacters) return evaluate_using_budget(text, Rational::zero(), domain, work);
    parser::Polynomial read = LUMARO_TRY(read_form(form, work));
    CompiledPolynomial compiled{std::move(text), std::move(read), work};
    return evaluate_compiled_budget(compiled, Rational::zero(), domain, work);
  }();
  charged = work - before;
  if (work > before) {
    auto carried = budget.charge(work - before);
    if (!carried && result) return std::unexpected(carried.error());
  }
  if (!result) return std::unexpected(std::move(result.error()));
  out = std::move(*result);
  return {};
}

// The forms and identity checks of a workbench result in the target's name;
// the workbench writes x, so x itself leaves them as they are.
void rename_forms(MathResult& result, std::string_view name) {
  if (name == "x") return;
  result.forms.expanded = with_target_letter(result.forms.expanded, name);
  if (result.forms.factored) *result.forms.factored = with_target_letter(*result.forms.factored, name);
  if (result.forms.completed_square)
    *result.forms.completed_square = with_target_letter(*result.forms.completed_square, name);
  for (IdentityCheck& check : result.checks) {
    check.left = with_target_letter(check.left, name);
    check.right = with_target_letter(check.right, name);
  }
}

// A side of an equation: absent when its degree exceeds two. A side equal to
// the whole line (an equation with 0 on the right) has the line's workbench
// result, `known`, and is charged what that charged, as running the workbench
// again would be; the known charge shows such a run would succeed.
core::Result<void> side(const TargetPolynomial& form, Domain domain, std::string_view name, const TargetPolynomial& main,
                        const MathResult& known, std::uint64_t known_charge, Budget& budget,
                        std::optional<MathResult>& out) {
  if (above_quadratic(form)) return {};
  MathResult& result = out.emplace();
  if (form == main && budget.charged() <= Budget::kLimit - known_charge) {
    if (known_charge > 0) LUMARO_CHECK(budget.charge(known_charge));
    result = known;
  } else {
    std::uint64_t charged = 0;
    LUMARO_CHECK(workbench(form, domain, budget, result, charged));
  }
  if (name != "x") result.expression = with_target_letter(result.expression, name);
  rename_forms(result, name);
  return {};
}

// (−b + sign·s) / (2a).
core::Result<Rational> quadratic_root(const Coefficients& k, const Rational& s, bool plus) {
  const Rational numerator = LUMARO_TRY(plus ? k.b.neg().add(s) : k.b.neg().sub(s));
  const Rational denominator = LUMARO_TRY(k.a.add(k.a));
  return numerator.div(denominator);
}

// The root as a rational, when it is one: the linear root (whose refusal is
// passed on), or the one of the two quadratic roots whose text the workbench
// gave it. A quadratic root that cannot be found exactly is taken as a surd.
core::Result<std::optional<Rational>> rational_root(const MathResult& result, const Root& root) {
  const Coefficients& k = result.coefficients;
  if (k.a == Rational::zero()) return std::optional<Rational>{LUMARO_TRY(k.constant.neg().div(k.b))};
  if (!result.discriminant) return std::optional<Rational>{};
  const std::optional<Rational> s = result.discriminant->sqrt_exact();
  if (!s) return std::optional<Rational>{};
  const auto x1 = quadratic_root(k, *s, false);
  const auto x2 = quadratic_root(k, *s, true);
  if (!x1 || !x2) return std::optional<Rational>{};
  return std::optional<Rational>{x1->latex() == root.exact ? *x1 : *x2};
}

// The whole computation, written into `out` in place: a result holds three
// workbench records, and moving them costs about as much as building them.
core::Result<void> compute_into(ScalarResult& out, const ScalarItem& item, std::string_view target,
                                const GivenValues& given, Domain domain, const std::optional<Rational>& argument,
                                Budget& budget) {
  if (std::holds_alternative<ScalarItem::Joined>(item)) return std::unexpected(joined_refusal());

  std::vector<TargetPolynomial> forms;
  for (const Expr& expr : item.expressions()) forms.push_back(LUMARO_TRY(polynomial(expr, target, given, budget)));

  const auto* relation = std::get_if<ScalarItem::Relation>(&item);
  if (relation && relation->operator_ != "eq") return std::unexpected(inequality_refusal());

  TargetPolynomial main = relation ? LUMARO_TRY(add(forms[0], negated(forms[1]), budget)) : forms[0];
  if (above_quadratic(main)) return std::unexpected(degree_refusal());

  out.target_name = scalar::name(target);
  const std::string& name = out.target_name;
  MathResult& result = out.result;
  std::uint64_t main_charge = 0;
  LUMARO_CHECK(workbench(main, domain, budget, result, main_charge));
  if (relation) {
    LUMARO_CHECK(side(forms[0], domain, name, main, result, main_charge, budget, out.left));
    LUMARO_CHECK(side(forms[1], domain, name, main, result, main_charge, budget, out.right));
  }
  out.notation = item.latex();
  result.expression = out.notation;
  rename_forms(result, name);

  LUMARO_CHECK(budget.charge(kComputeCharge));

  std::optional<Rational> evaluation;
  if (argument) {
    const auto& [a, b, c] = result.coefficients;
    evaluation = LUMARO_TRY(evaluate_at(a, b, c, *argument));
  }

  json::Value values = json::Value::array();
  std::vector<std::string> verification;
  const bool positive_a = result.coefficients.a.approximate() > 0.0;
  for (std::size_t index = 0; index < result.roots.size(); ++index) {
    const Root& root = result.roots[index];
    const std::optional<Rational> x = LUMARO_TRY(rational_root(result, root));
    json::Value solution;
    if (x) {
      if (relation) {
        const Rational l = LUMARO_TRY(substitute(forms[0], *x, budget));
        const Rational r = LUMARO_TRY(substitute(forms[1], *x, budget));
        if (l != r) return std::unexpected(sides_disagree());
        verification.push_back(name + " = " + x->latex() + ": both original sides = " + l.latex());
      }
      solution = json::Value::object();
      solution["kind"] = "rational";
      solution["value"] = x->json_value();
    } else {
      if (relation) {
        const TargetPolynomial rl = LUMARO_TRY(remainder(forms[0], main, budget));
        const TargetPolynomial rr = LUMARO_TRY(remainder(forms[1], main, budget));
        if (rl != rr) return std::unexpected(sides_disagree());
        verification.emplace_back(
            "Exact substitution: the original sides have equal remainders modulo the quadratic root equation.");
      }
      const bool first = index == 0;
      const char* branch = (first == positive_a) ? "minus" : "plus";
      solution = json::Value::object();
      solution["kind"] = "quadraticRoot";
      solution["a"] = result.coefficients.a.json_value();
      solution["b"] = result.coefficients.b.json_value();
      solution["c"] = result.coefficients.constant.json_value();
      solution["branch"] = branch;
    }
    json::Value entry = json::Value::object();
    entry["exact"] = std::move(solution);
    entry["multiplicity"] = static_cast<std::uint64_t>(root.multiplicity);
    values.push_back(std::move(entry));
  }

  json::Value solutions = json::Value::object();
  solutions["domain"] = json::to_value(domain);
  solutions["kind"] = "solutions";
  solutions["set"] = result.root_set;
  solutions["targetSymbolId"] = std::string(target);
  solutions["values"] = std::move(values);

  out.target_symbol_id = std::string(target);
  out.evaluation = std::move(evaluation);
  out.exact_solutions = std::move(solutions);
  out.verification = std::move(verification);
  return {};
}

}  // namespace

core::Result<ScalarResult> compute_with_budget(const ScalarItem& item, std::string_view target,
                                               const GivenValues& given, Domain domain,
                                               const std::optional<Rational>& argument, Budget& budget) {
  core::Result<ScalarResult> out(std::in_place);
  if (auto done = compute_into(*out, item, target, given, domain, argument, budget); !done)
    out = std::unexpected(std::move(done.error()));
  return out;
}

std::string with_target_letter(std::string_view latex, std::string_view name) {
  std::string out;
  out.reserve(latex.size());
  std::size_t i = 0;
  while (i < latex.size()) {
    const char c = latex[i];
    if (c == '\\') {
      std::size_t end = i + 1;
      while (end < latex.size() && letter(latex[end])) ++end;
      if (end == i + 1 && end < latex.size()) ++end;  // \{, \, and the like
      const std::string_view command = latex.substr(i + 1, end - i - 1);
      out.append(latex.substr(i, end - i));
      i = end;
      if (takes_words(command) && i < latex.size() && latex[i] == '{') {
        // Copy the braced words whole, nested braces included.
        int depth = 0;
        const std::size_t start = i;
        for (; i < latex.size(); ++i) {
          if (latex[i] == '\\' && i + 1 < latex.size()) {
            ++i;
            continue;
          }
          if (latex[i] == '{') ++depth;
          if (latex[i] == '}' && --depth == 0) {
            ++i;
            break;
          }
        }
        out.append(latex.substr(start, i - start));
      }
      continue;
    }
    if (letter(c)) {
      std::size_t end = i;
      while (end < latex.size() && letter(latex[end])) ++end;
      const std::string_view word = latex.substr(i, end - i);
      if (word == "x")
        out.append(name);
      else
        out.append(word);
      i = end;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

}  // namespace lumaro::scalar
