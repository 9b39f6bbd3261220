// Declared functions: validation, application, notation and the JSON record.
//
// The walks here recurse through the body; `validate` bounds it to 65 levels
// before the piece walk starts, and `notation` and `applied` run on records the
// caller has validated.
#include "core/functions/declared.hpp"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "core/functions/declared_value.hpp"
#include "core/functions/latex.hpp"
#include "core/functions/validate.hpp"

namespace lumaro::functions {
namespace declared_rules {

[[gnu::cold]] std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(MathError{code, std::string(message)});
}

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool good_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameBytes || !ascii_letter(name.front())) return false;
  for (const char c : name)
    if (!ascii_letter(c) && !ascii_digit(c) && c != '_') return false;
  return true;
}

// Each case of a piecewise definition uses the input bound where the
// definition stands: the function's own argument at top level and inside
// restrictions and inputs, the binding of the nearest enclosing application
// inside its body.
core::Result<void> pieces(const expression::Expr& e, const std::string& bound, algebra::Budget& budget) {
  using expression::Expr;
  if (const auto* r = std::get_if<Expr::Restricted>(&e)) {
    LUMARO_CHECK(r->domain.validate(budget));
  } else if (const auto* a = std::get_if<Expr::Applied>(&e)) {
    LUMARO_CHECK(a->domain.validate(budget));
    LUMARO_CHECK(pieces(*a->body, a->binding, budget));
    return pieces(*a->input, bound, budget);
  } else if (const auto* w = std::get_if<Expr::Piecewise>(&e)) {
    for (std::size_t i = 0; i < w->cases.size(); ++i) {
      const expression::Piece& piece = w->cases[i];
      if (piece.argument != bound) return refuse("invalid_piece", "Each piece uses the function input.");
      LUMARO_CHECK(piece.domain.validate(budget));
      if (!piece.domain.periodic_exclusions.empty())
        return refuse("invalid_piece", "A piece needs an interval-defined domain.");
      for (std::size_t j = 0; j < i; ++j) {
        if (!LUMARO_TRY(piece.domain.disjoint(w->cases[j].domain, budget)))
          return refuse("overlapping_pieces", "Piece domains overlap. Make their intervals disjoint.");
      }
    }
  }
  for (const Expr* child : e.children()) LUMARO_CHECK(pieces(*child, bound, budget));
  return {};
}

// Rewrites the JSON form of a body so that every restriction outside an
// application or a piecewise definition stands as its value alone, and
// collects its condition, "input \in domain", once each in the order a walk
// by ascending member name meets them.
void presentation(json::Value& v, std::vector<std::string>& wheres) {
  while (v.is_object()) {
    const auto kind = v.find("kind");
    const bool tagged = kind != v.end() && kind->is_string();
    if (tagged && (*kind == "applied" || *kind == "piecewise")) return;
    if (!tagged || *kind != "restricted") break;
    const auto input = v.find("input");
    const auto where_domain = v.find("domain");
    const auto value = v.find("value");
    if (input == v.end() || where_domain == v.end() || value == v.end()) return;
    auto read_input = json::from_value<expression::Expr>(*input);
    auto read_domain = json::from_value<domain::RealDomain>(*where_domain);
    if (read_input && read_domain) {
      std::string where = expression::latex(*read_input) + "\\in " + read_domain->latex();
      bool known = false;
      for (const std::string& seen : wheres) known = known || seen == where;
      if (!known) wheres.push_back(std::move(where));
    }
    json::Value inner = std::move(*value);
    v = std::move(inner);
  }
  if (!v.is_object()) return;
  // nlohmann's objects are ordered maps: members come in ascending byte order.
  for (auto& [key, member] : v.items())
    if (member.is_object()) presentation(member, wheres);
}

}  // namespace declared_rules

bool is_reserved_name(std::string_view name) {
  static constexpr std::array<std::string_view, 15> kReserved = {
      "e", "ln", "pi", "abs", "exp", "log", "sin", "cos", "tan", "sqrt", "asin", "acos", "atan", "approx", "degrees"};
  for (std::string_view word : kReserved)
    if (word == name) return true;
  return false;
}

bool FunctionSpec::operator==(const FunctionSpec&) const = default;

core::Result<void> FunctionSpec::validate(algebra::Budget& budget) const {
  if (kind != "functionSpec" || !declared_rules::good_name(name) || is_reserved_name(name) || argument.empty())
    return declared_rules::refuse("invalid_function", "Choose a function name and bound input.");
  LUMARO_CHECK(expression::validate(body, kBodyNodes));
  LUMARO_CHECK(declared_rules::pieces(body, argument, budget));
  LUMARO_CHECK(domain.validate(budget));
  return codomain.validate(budget);
}

expression::Expr FunctionSpec::applied(Expr input) const {
  return Expr::Applied{argument, std::move(input), body, domain};
}

core::Result<expression::Expr> FunctionSpec::value(const Expr& input, const expression::Bindings& parameters,
                                                   algebra::Budget& budget) const {
  return declared_value(argument, body, domain, input, parameters, budget);
}

std::string FunctionSpec::notation() const {
  json::Value form = json::to_value(body);
  std::vector<std::string> wheres;
  declared_rules::presentation(form, wheres);
  // The rewritten form holds only parts of the body's own form, so it reads
  // back; the body as it stands is shown should it ever not.
  auto shown_body = json::from_value<Expr>(form);
  std::string out = name;
  out.append("(").append(expression::short_name(argument)).append(") = ");
  out.append(expression::latex(shown_body ? *shown_body : body));
  for (std::size_t i = 0; i < wheres.size(); ++i) out.append(i == 0 ? "\\quad\\text{where }" : ",\\;").append(wheres[i]);
  return out;
}

const json::Record& FunctionSpec::json_record() {
  using json::field;
  static const json::Field fields[] = {
      field<&FunctionSpec::kind>("kind"),         field<&FunctionSpec::name>("name"),
      field<&FunctionSpec::argument>("argument"), field<&FunctionSpec::body>("body"),
      field<&FunctionSpec::domain>("domain"),     field<&FunctionSpec::codomain>("codomain"),
  };
  static const json::Record record{"struct FunctionSpec", fields, json::Unknown::Skip, /*positional=*/false};
  return record;
}

}  // namespace lumaro::functions
