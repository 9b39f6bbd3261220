// The polynomial guide's definitions, case records and checking primitives.
//
// Every primitive works on what a case stored: the workbench result at the
// case's c and domain, and the value at its x. The only new mathematics is
// exact: rational arithmetic on the stored coefficients, Horner's rule at the
// stored x, and the compile-and-compare check of a proposed expression, which
// is the one thing the guide's allowance of 32 computations bounds here.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/guides/polynomial.hpp"
#include "app/guides/topic_profile.hpp"
#include "app/model/error.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"
#include "core/workbench/compiled.hpp"

namespace lumaro::guides::polynomial {
namespace {

using json::field;
using json::Presence;
using topic_profile::member;

// The rules here drive the code below: rule() finds an entry by id and version, and execute()
// picks its work by each step's "primitive". A primitive added here therefore needs a branch in
// execute(), and a placeholder used in a "template" needs an entry in template_identity's table,
// since an unlisted one stays in the text as written.
constexpr std::string_view kDefinitions = R"json({
  "profile": {"id":"polynomial-guide-v1","version":1},
  "checkerVersion": 1,
  "caseValueFormat": {
    "parameter": "Exact rational object: numerator and denominator are decimal integer strings, for example {numerator: '2', denominator: '1'}.",
    "domain": ["real", "complex"],
    "evaluationArgument": "Exact rational object, or null to clear evaluation. Missing fields inherit the anchor."
  },
  "argumentValues": {"form": ["expanded", "completedSquare", "factored"], "identity": {"left": "Mathematical expression", "right": "Mathematical expression"}},
  "caseFields": ["parameter","domain","evaluationArgument"],
  "rules": [
    {"id":"form","version":1,"caseCount":[1,1],"arguments":["form"],"requires":[],"lens":"forms","steps":[{"primitive":"form","fromArgument":"form"}]},
    {"id":"complete_square","version":1,"caseCount":[1,1],"arguments":[],"requires":["quadratic"],"lens":"forms","steps":[
      {"primitive":"form","form":"expanded"},
      {"primitive":"template_identity","label":"Factor the leading coefficient","template":"({a})(x^2+({b_over_a})x)+({d})"},
      {"primitive":"template_identity","label":"Complete the square","template":"({a})(x+({b_over_2a}))^2+({d})-({b_squared_over_4a})"},
      {"primitive":"form","form":"completedSquare"}
    ]},
    {"id":"roots","version":1,"caseCount":[1,1],"arguments":[],"requires":[],"lens":"roots","steps":[{"primitive":"root_evidence"}]},
    {"id":"evaluate","version":1,"caseCount":[1,1],"arguments":[],"requires":["evaluation_present"],"lens":"graph","steps":[{"primitive":"evaluation"}]},
    {"id":"identity","version":1,"caseCount":[1,1],"arguments":["left","right"],"requires":[],"lens":"forms","steps":[{"primitive":"coefficient_identity"}]},
    {"id":"compare","version":1,"caseCount":[2,3],"arguments":[],"requires":[],"lens":"graph","steps":[{"primitive":"comparison"}]},
    {"id":"explain","version":1,"caseCount":[1,1],"arguments":[],"requires":[],"lens":"graph","steps":[{"primitive":"explanation"}]}
  ]
}
)json";

// Lifts a core result into the app's error type, so that LUMARO_TRY can hand a failed computation
// up through functions that return app::Result.
template <class T>
app::Result<T> exact(core::Result<T> computed) {
  if (!computed) return std::unexpected(model::math_error(std::move(computed.error())));
  return std::move(*computed);
}

std::string_view domain_text(Domain domain) { return domain == Domain::Real ? "real" : "complex"; }
std::string_view domain_words(Domain domain) { return domain == Domain::Real ? "real numbers" : "complex numbers"; }

// Only words the claim and does not test it. template_identity refuses a = 0 before it asks for
// this text.
std::string nonzero_a(const Snapshot& of) { return "a = " + of.result.coefficients.a.display() + " ≠ 0"; }

// The case's own premise comes first on the card, followed by the extra ones in the order given.
std::vector<std::string> with_premise(const Snapshot& of, std::vector<std::string> more = {}) {
  std::vector<std::string> all = premises(of);
  for (std::string& text : more) all.push_back(std::move(text));
  return all;
}

// A non-negative JSON integer, or none.
std::optional<std::uint64_t> whole(const json::Value& value) {
  // Unsigned values are taken first, so a number above INT64_MAX is never read through the signed
  // type below. Negative numbers, fractions and non-numbers all give none.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

json::Value coefficients_value(const Snapshot& of) { return json::to_value(of.result.coefficients); }

// "form": one of the stored equivalent forms, its identity check as evidence.
app::Result<std::vector<MathCard>> form(const json::Value& step, const Operation& operation, const Snapshot& of) {
  // One error serves every way to miss a form: a step that names no argument, an argument that is
  // not text, an unknown name, or a form this case does not have.
  const model::AppError unavailable{"form_unavailable", "This form is unavailable over the selected number domain."};
  std::string name;
  // A form fixed by the step wins over the operation's argument. The complete_square rule fixes
  // "expanded" and "completedSquare"; the form rule has "fromArgument":"form", so an operation
  // with the argument form = "factored" ends up with that name.
  if (const json::Value& fixed = member(step, "form"); fixed.is_string()) {
    name = fixed.get<std::string>();
  } else {
    const json::Value& key = member(step, "fromArgument");
    if (!key.is_string()) return std::unexpected(unavailable);
    const json::Value& chosen = member(operation.arguments, key.get<std::string>());
    if (!chosen.is_string()) return std::unexpected(unavailable);
    name = chosen.get<std::string>();
  }
  const Forms& forms = of.result.forms;
  std::optional<std::string> text;
  std::string label;
  std::vector<std::string> more;
  if (name == "expanded") {
    text = forms.expanded;
    label = "Expanded form";
  } else if (name == "factored") {
    text = forms.factored;
    label = "Factored form";
  } else if (name == "completedSquare") {
    text = forms.completed_square;
    label = "Completed square";
    more.push_back(nonzero_a(of));
  }
  // An unrecognised name has matched no branch above and left the text empty, so it is refused
  // here together with a form that was not stored.
  if (!text) return std::unexpected(unavailable);
  // The value starts as null, and null after the loop means that no verified check has this form
  // as its right side. The root classification then stands in, so the card never goes out without
  // evidence.
  json::Value evidence;
  for (const IdentityCheck& check : of.result.checks)
    if (check.right == *text && check.verified) {
      evidence = json::to_value(check);
      break;
    }
  if (evidence.is_null()) evidence = LUMARO_TRY(root_evidence(of));
  std::vector<MathCard> cards;
  cards.push_back(card(std::move(label), std::move(text), std::nullopt, "passed", with_premise(of, std::move(more)),
                       std::move(evidence)));
  return cards;
}

// Replaces each placeholder of `text` by its value in one pass, so that a
// value's own braces are never read as a placeholder.
std::string filled(std::string_view text, std::span<const std::pair<std::string_view, std::string>> values) {
  // With a = 2 and b/2a = 1, "({a})(x+({b_over_2a}))^2" becomes "(2)(x+(1))^2". Each placeholder
  // includes its closing brace, so "{b}" cannot match the start of "{b_over_a}" and the order of
  // the values does not matter.
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    bool replaced = false;
    if (text[at] == '{')
      for (const auto& [placeholder, value] : values)
        if (text.substr(at, placeholder.size()) == placeholder) {
          out += value;
          at += placeholder.size();
          replaced = true;
          break;
        }
    // A brace that opens no known placeholder is copied like any other character, so each turn of
    // the loop moves forward.
    if (!replaced) out += text[at++];
  }
  return out;
}

// "template_identity": a rewriting of the expanded form, filled from the
// coefficients and checked to have them.
app::Result<std::vector<MathCard>> template_identity(const json::Value& step, const Snapshot& of, WorkBudget& work) {
  const Coefficients& k = of.result.coefficients;
  // Each quotient below divides by a multiple of a, so a = 0 has to be refused before any of them
  // is computed.
  if (k.a.is_zero())
    return std::unexpected(
        model::AppError("quadratic_required", "This template requires a nonzero quadratic coefficient."));
  const Rational two = Rational::from_integer(2);
  const Rational four = Rational::from_integer(4);
  // For 2x^2+4x+1 these are b/a = 2, b/2a = 1 and b^2/4a = 16/8 = 2. The completing template then
  // reads 2(x+1)^2+1-2, which expands back to 2x^2+4x+1.
  const Rational b_over_a = LUMARO_TRY(exact(k.b.div(k.a)));
  const Rational b_over_2a = LUMARO_TRY(exact(k.b.div(LUMARO_TRY(exact(two.mul(k.a))))));
  const Rational b_squared = LUMARO_TRY(exact(k.b.mul(k.b)));
  const Rational b_squared_over_4a = LUMARO_TRY(exact(b_squared.div(LUMARO_TRY(exact(four.mul(k.a))))));
  const std::pair<std::string_view, std::string> values[] = {
      {"{a}", k.a.latex()},
      {"{b}", k.b.latex()},
      {"{d}", k.constant.latex()},
      {"{b_over_a}", b_over_a.latex()},
      {"{b_over_2a}", b_over_2a.latex()},
      {"{b_squared_over_4a}", b_squared_over_4a.latex()},
  };
  // The conditional makes a temporary string that lives until the call ends. That is long enough,
  // because filled() returns a string of its own and keeps no view of the pattern.
  const json::Value& pattern = member(step, "template");
  std::string expression = filled(pattern.is_string() ? pattern.get_ref<const std::string&>() : std::string(), values);
  // A rewriting with other coefficients is not an error: it yields a card marked "failed". An
  // error is returned only when the check itself cannot be carried out, for instance when the
  // expression does not compile.
  const bool holds = LUMARO_TRY(checked_expression(expression, of, work));
  const json::Value& label = member(step, "label");
  // The evidence copies the expression, so it must be built before the card below moves the
  // expression away.
  json::Value evidence = {{"coefficients", coefficients_value(of)},
                          {"left", of.result.forms.expanded},
                          {"relation", "coefficientEquality"},
                          {"right", expression}};
  std::vector<MathCard> cards;
  cards.push_back(card(label.is_string() ? label.get<std::string>() : std::string("Identity"), std::move(expression),
                       std::nullopt, holds ? "passed" : "failed", with_premise(of, {nonzero_a(of)}),
                       std::move(evidence)));
  return cards;
}

// Formats the roots stored with the case rather than solving again; root_evidence supplies the
// check behind them and fails the step if it does not hold.
app::Result<std::vector<MathCard>> roots(const Snapshot& of) {
  json::Value evidence = LUMARO_TRY(root_evidence(of));
  std::string latex;
  // Tested before the empty list, so that a case whose every number is a root is not shown as
  // having the empty set of roots.
  if (of.result.root_set == "all") {
    latex = of.result.domain == Domain::Real ? "x\\in\\mathbb{R}" : "x\\in\\mathbb{C}";
  } else if (of.result.roots.empty()) {
    latex = "\\varnothing";
  } else {
    // A repeated root appears once with its multiplicity: a double root 2 gives 2 followed by
    // "(multiplicity 2)", while a simple root gets no note.
    for (const Root& root : of.result.roots) {
      if (!latex.empty()) latex += ",\\quad ";
      latex += root.exact;
      if (root.multiplicity > 1)
        latex += "\\;\\text{(multiplicity " + std::to_string(unsigned{root.multiplicity}) + ")}";
    }
  }
  // Read before the evidence is moved into the card. root_evidence sets this key on each path that
  // succeeds, so a string is there to read.
  std::vector<std::string> more = {evidence["prerequisite"].get<std::string>()};
  std::vector<MathCard> cards;
  cards.push_back(card("Roots in the selected domain", std::move(latex), std::nullopt, "passed",
                       with_premise(of, std::move(more)), std::move(evidence)));
  return cards;
}

// Recomputes p(x) from the stored coefficients and compares it with the stored value. The card
// shows the recomputed value, also when the two differ and the status is "failed". The computation
// is counted first, so a case without an argument uses one up as well.
app::Result<std::vector<MathCard>> evaluation(const Snapshot& of, WorkBudget& work) {
  LUMARO_CHECK(work.count_computation());
  if (!of.evaluation)
    return std::unexpected(model::AppError("evaluation_required", "Choose an evaluation argument for this case."));
  const Coefficients& k = of.result.coefficients;
  // Horner's rule in exact fractions: for x^2-3x+2 at x = 4 it takes (1·4-3)·4+2 = 6. Nothing is
  // rounded, so plain equality is the right test below.
  const Rational value = LUMARO_TRY(exact(evaluate_at(k.a, k.b, k.constant, of.evaluation->argument)));
  std::string latex = "p(" + of.evaluation->argument.latex() + ")=" + value.latex();
  const bool holds = value == of.evaluation->value;
  json::Value evidence = {{"argument", json::to_value(of.evaluation->argument)},
                          {"coefficients", coefficients_value(of)},
                          {"relation", "rationalHorner"},
                          {"value", json::to_value(value)}};
  std::vector<MathCard> cards;
  cards.push_back(card("Exact evaluation", std::move(latex), std::nullopt, holds ? "passed" : "failed",
                       with_premise(of), std::move(evidence)));
  return cards;
}

// Compares each side with the case's polynomial, not with the other side. For x^2-1, "(x-1)(x+1)"
// and "x^2-1" pass, while "2x" and "x+x" fail although they equal each other.
app::Result<std::vector<MathCard>> coefficient_identity(const Operation& operation, const Snapshot& of,
                                                        WorkBudget& work) {
  const json::Value& left = member(operation.arguments, "left");
  const json::Value& right = member(operation.arguments, "right");
  const std::string left_text = left.is_string() ? left.get<std::string>() : std::string();
  const std::string right_text = right.is_string() ? right.get<std::string>() : std::string();
  // Both sides are checked even when the left one does not match, so the evidence can report on
  // each. A full check therefore takes two computations from the allowance.
  const bool left_holds = LUMARO_TRY(checked_expression(left_text, of, work));
  const bool right_holds = LUMARO_TRY(checked_expression(right_text, of, work));
  const bool both = left_holds && right_holds;
  json::Value evidence = {{"coefficients", coefficients_value(of)},
                          {"leftMatches", left_holds},
                          {"relation", "coefficientEquality"},
                          {"rightMatches", right_holds}};
  std::vector<MathCard> cards;
  cards.push_back(card(both ? "Checked identity" : "Does not match this polynomial", left_text + " = " + right_text,
                       std::nullopt, both ? "passed" : "failed", with_premise(of), std::move(evidence)));
  return cards;
}

// Makes one card per case, in the order given, and reads each case's snapshot itself. One snapshot
// that cannot be read, or whose root evidence fails, ends the whole comparison without cards. No
// computation is counted.
app::Result<std::vector<MathCard>> comparison(std::span<const GuideCase> cases) {
  std::vector<MathCard> cards;
  for (const GuideCase& each : cases) {
    const Snapshot of = LUMARO_TRY(snapshot(each));
    json::Value evidence = LUMARO_TRY(root_evidence(of));
    std::string text;
    if (of.result.depends_on_c == false) {
      text = "This definition does not depend on c; cases with equal domain and evaluation input coincide.";
    } else {
      const std::size_t count = of.result.roots.size();
      text = std::to_string(count) + " distinct " + (count == 1 ? "root" : "roots") + " in " +
             std::string(domain_words(of.result.domain)) + ".";
    }
    cards.push_back(card(each.label, "p(x)=" + of.result.forms.expanded, std::move(text), "passed", premises(of),
                         std::move(evidence)));
  }
  return cards;
}

}  // namespace

std::string_view definitions_text() { return kDefinitions; }

// Parses the text afresh on each call and gives the caller a value of its own. Where assertions
// are compiled out, a failed parse gives an empty object instead of reading an absent result.
json::Value definitions() {
  json::Result<json::Value> parsed = json::parse(kDefinitions);
  assert(parsed && "the polynomial guide definitions are part of the program");
  return parsed ? std::move(*parsed) : json::Value::object();
}

// The record for a proposal's values. Leaving a key out and giving null mean different things in
// the definitions: a missing field inherits the anchor's, while a null evaluationArgument clears
// the evaluation. Keys not listed here are refused.
const json::Record& Values::json_record() {
  static const json::Field fields[] = {
      field<&Values::parameter>("parameter", Presence::OmitWhenAbsent),
      field<&Values::domain>("domain", Presence::OmitWhenAbsent),
      field<&Values::evaluation_argument>("evaluationArgument", Presence::OmitWhenAbsent),
  };
  static const json::Record record{"polynomial::Values", fields, json::Unknown::Refuse, true};
  return record;
}

// Stored snapshots are read more leniently than proposed values: extra keys are skipped. An absent
// evaluation is written as null, not left out.
const json::Record& Snapshot::json_record() {
  static const json::Field fields[] = {
      field<&Snapshot::revision>("revision"),
      field<&Snapshot::result>("result"),
      field<&Snapshot::evaluation>("evaluation", Presence::NullWhenAbsent),
  };
  static const json::Record record{"polynomial::Snapshot", fields, json::Unknown::Skip, true};
  return record;
}

// Both id and version have to match, so a known rule asked for under another version is refused.
// The entry is returned as a copy, because the parsed document is local to this call.
app::Result<json::Value> rule(const Operation& operation) {
  const json::Value document = definitions();
  for (const json::Value& each : member(document, "rules")) {
    const json::Value& id = member(each, "id");
    const json::Value& version = member(each, "version");
    if (id.is_string() && id.get_ref<const std::string&>() == operation.rule_id && whole(version) == operation.rule_version)
      return each;
  }
  return std::unexpected(
      model::AppError("invalid_guide_format", "This procedure or version is unavailable in the selected profile."));
}

// States the conditions under which a card holds, for example "x ranges over real numbers; c = 2".
// Domain and c are taken from the stored revision, the same source checked_expression uses for c.
std::vector<std::string> premises(const Snapshot& of) {
  return {"x ranges over " + std::string(domain_words(of.revision.domain)) + "; c = " +
          of.revision.parameter.display()};
}

// The reader's own error is dropped for one general message, so callers cannot tell which field
// was at fault.
app::Result<Snapshot> snapshot(const GuideCase& of) {
  json::Result<Snapshot> read = json::from_value<Snapshot>(of.snapshot);
  if (!read) return std::unexpected(model::AppError("invalid_data", "The notebook command or stored record is invalid."));
  return std::move(*read);
}

// The formula comes before the plain text, and both are optional strings, so the compiler will not
// notice if a caller swaps them. Pass nullopt for the one the card lacks.
MathCard card(std::string label, std::optional<std::string> latex, std::optional<std::string> text,
              std::string status, std::vector<std::string> prerequisites, json::Value evidence) {
  return MathCard{std::move(label), std::move(latex), std::move(text), std::move(status), std::move(prerequisites),
                  std::move(evidence)};
}

// Compiles the source, sets c to the revision's value and compares all coefficients exactly. At c
// = 2, "x^2+cx" has a = 1, b = 2 and constant 0. Equal coefficients mean equality for every x, so
// no sample points are needed.
app::Result<bool> checked_expression(std::string_view source, const Snapshot& of, WorkBudget& work) {
  // Counted before compiling, so a source that does not compile still uses up one computation.
  LUMARO_CHECK(work.count_computation());
  const CompiledPolynomial compiled = LUMARO_TRY(exact(compile_expression(source)));
  const Coefficients at = LUMARO_TRY(exact(compiled.coefficients_at(of.revision.parameter)));
  return at == of.result.coefficients;
}

// Describes the stored roots and, for a true quadratic, verifies the stored discriminant through
// the sum and product of the roots. form, roots and comparison all take evidence from here.
app::Result<json::Value> root_evidence(const Snapshot& of) {
  const MathResult& result = of.result;
  const Coefficients& k = result.coefficients;
  json::Value evidence = {
      {"relation", "rootClassification"},
      {"degree", result.degree ? json::Value(unsigned{*result.degree}) : json::Value(nullptr)},
      {"domain", domain_text(result.domain)},
      {"rootSet", result.root_set},
      {"roots", json::to_value(result.roots)},
      {"discriminant", result.discriminant ? json::to_value(*result.discriminant) : json::Value(nullptr)},
  };
  // A linear or constant polynomial ends here without a "vieta" entry, since the divisions below
  // need a nonzero a.
  if (k.a.is_zero()) {
    evidence["prerequisite"] = k.b.is_zero() ? "a = b = 0; constant = " + k.constant.display()
                                             : "a = 0; b = " + k.b.display() + " ≠ 0";
    return evidence;
  }
  const Rational two = Rational::from_integer(2);
  const Rational four = Rational::from_integer(4);
  // The roots are center ± √offset, with center = -b/2a and offset = Δ/4a². For 2x^2-6x+4, Δ = 4,
  // so center is 3/2 and offset 1/4. The sum is then 3 and the product 9/4-1/4 = 2, matching -b/a
  // and constant/a.
  const Rational two_a = LUMARO_TRY(exact(two.mul(k.a)));
  const Rational center = LUMARO_TRY(exact(k.b.neg().div(two_a)));
  if (!result.discriminant)
    return std::unexpected(model::AppError("missing_evidence", "The quadratic discriminant is unavailable."));
  const Rational& delta = *result.discriminant;
  const Rational four_a_a = LUMARO_TRY(exact(LUMARO_TRY(exact(four.mul(k.a))).mul(k.a)));
  const Rational offset_squared = LUMARO_TRY(exact(delta.div(four_a_a)));
  const Rational sum = LUMARO_TRY(exact(two.mul(center)));
  // (m+s)(m-s) = m²-s², so only the square of the offset is needed. The arithmetic stays rational
  // even when the roots are irrational or complex.
  const Rational product = LUMARO_TRY(exact(LUMARO_TRY(exact(center.mul(center))).sub(offset_squared)));
  const Rational expected_sum = LUMARO_TRY(exact(k.b.neg().div(k.a)));
  const Rational expected_product = LUMARO_TRY(exact(k.constant.div(k.a)));
  // The sum does not involve Δ. The product equals constant/a exactly when Δ = b²-4a·constant, so
  // this is the comparison that catches a stored discriminant that does not belong to the
  // coefficients.
  if (sum != expected_sum || product != expected_product)
    return std::unexpected(model::AppError("check_failed", "The root identities could not be established."));
  const std::string_view sign = delta.is_zero() ? "= 0" : delta.is_negative() ? "< 0" : "> 0";
  evidence["prerequisite"] = "a = " + k.a.display() + " ≠ 0; Δ = " + delta.display() + " " + std::string(sign) +
                             "; domain: " + std::string(domain_words(result.domain));
  // Reached only after both identities held, which is why "verified" can be a fixed true.
  evidence["vieta"] = {{"center", json::to_value(center)},
                       {"offsetSquared", json::to_value(offset_squared)},
                       {"product", json::to_value(product)},
                       {"sum", json::to_value(sum)},
                       {"verified", true}};
  return evidence;
}

// Runs one step of a rule by its primitive's name. Most primitives work on the single case `of`;
// comparison reads `cases` instead. A missing or unknown name falls through to the refusal at the
// end.
app::Result<std::vector<MathCard>> execute(const json::Value& step, const Operation& operation,
                                           const Snapshot& of, std::span<const GuideCase> cases, WorkBudget& work) {
  const json::Value& primitive = member(step, "primitive");
  const std::string name = primitive.is_string() ? primitive.get<std::string>() : std::string();
  if (name == "form") return form(step, operation, of);
  if (name == "template_identity") return template_identity(step, of, work);
  if (name == "root_evidence") return roots(of);
  if (name == "evaluation") return evaluation(of, work);
  if (name == "coefficient_identity") return coefficient_identity(operation, of, work);
  if (name == "comparison") return comparison(cases);
  // Nothing is checked here, so the card has the status "explanation" rather than "passed", and
  // its evidence is null.
  if (name == "explanation") {
    std::vector<MathCard> cards;
    cards.push_back(card("Explore this case", std::nullopt, "The companion's explanation refers to the displayed case.",
                         "explanation", premises(of), json::Value(nullptr)));
    return cards;
  }
  return std::unexpected(model::AppError("unsupported_primitive", "This checking primitive is unavailable."));
}

}  // namespace lumaro::guides::polynomial
