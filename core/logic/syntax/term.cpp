// The records of symbols and terms: their strict JSON forms and term equality.
#include "core/logic/syntax/term.hpp"

#include <iterator>

#include "core/logic/syntax/strict_record.hpp"

namespace lumaro::logic::syntax {
namespace {

using json::field;

// Ties symbols and terms to their JSON forms and defines when two terms are equal. The record
// functions describe the single term kinds, Term::json_variant() joins them under their tags, and
// the readers and writers at the end go through the json layer that uses these descriptions. The
// descriptions are built once, on first use, and shared from then on.
constexpr std::string_view kRoleNames[] = {"predicate", "constant", "function", "freeVariable"};

LUMARO_LOGIC_RECORD(variable_record, term::Variable, field<&Node::id>("id"))
LUMARO_LOGIC_RECORD(parameter_record, term::Parameter, field<&Node::id>("id"))
LUMARO_LOGIC_RECORD(constant_record, term::Constant, field<&Node::symbolId>("symbolId"))
LUMARO_LOGIC_RECORD(apply_record, term::Apply, field<&Node::symbolId>("symbolId"),
                    field<&Node::arguments>("arguments"))

}  // namespace

// The argument only selects the overload: the whole table comes back, so a name belongs to a role
// by its position alone.
std::span<const std::string_view> json_names(Role) { return kRoleNames; }

const json::Record& Symbol::json_record() {
  static const json::Field fields[] = {field<&Symbol::id>("id"), field<&Symbol::name>("name"),
                                       field<&Symbol::role>("role"), field<&Symbol::arity>("arity")};
  static const json::Record record{"Symbol", fields, json::Unknown::Refuse, /*positional=*/false};
  return record;
}

namespace term {
bool Variable::operator==(const Variable&) const = default;
bool Parameter::operator==(const Parameter&) const = default;
bool Constant::operator==(const Constant&) const = default;
bool Apply::operator==(const Apply&) const = default;
}  // namespace term

bool operator==(const Term& a, const Term& b) {
  // The casts select the variant's comparison; without them this operator would call itself
  // forever. Different kinds are unequal even with the same id, and Apply comes back here for its
  // arguments.
  return static_cast<const Term::Base&>(a) == static_cast<const Term::Base&>(b);
}

const json::Variant& Term::json_variant() {
  static const json::Alternative alternatives[] = {
      {"variable", &variable_record()},
      {"parameter", &parameter_record()},
      {"constant", &constant_record()},
      {"apply", &apply_record()},
  };
  // Compares the counts only; a record listed under the wrong tag would pass.
  static_assert(std::size(alternatives) == std::variant_size_v<Base>);
  // Built in a lambda so that positional can be switched off before the object becomes const.
  static const json::Variant variant = [] {
    json::Variant v = json::variant_of<Term>("Term", alternatives);
    v.positional = false;
    return v;
  }();
  return variant;
}

json::Result<Symbol> read_symbol(const json::Value& value) { return json::from_value<Symbol>(value); }
json::Result<Signature> read_signature(const json::Value& value) { return json::from_value<Signature>(value); }
json::Result<Signature> read_signature_text(std::string_view text) { return json::from_text<Signature>(text); }
json::Result<Term> read_term(const json::Value& value) { return json::from_value<Term>(value); }
json::Result<std::vector<Term>> read_terms(const json::Value& value) {
  return json::from_value<std::vector<Term>>(value);
}

json::Value signature_value(std::span<const Symbol> signature) {
  json::Value out = json::Value::array();
  for (const Symbol& s : signature) out.push_back(json::to_value(s));
  return out;
}

std::string signature_text(std::span<const Symbol> signature) {
  std::string out = "[";
  for (std::size_t i = 0; i < signature.size(); ++i) {
    // The comma goes before each element but the first, so an empty signature gives "[]".
    if (i) out.push_back(',');
    json::Codec<Symbol>::text(out, signature[i]);
  }
  out.push_back(']');
  return out;
}

}  // namespace lumaro::logic::syntax
