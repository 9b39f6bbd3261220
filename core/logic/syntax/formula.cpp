// The formula record: its strict JSON form and the premises map.
#include "core/logic/syntax/formula.hpp"

#include <iterator>

#include "core/logic/syntax/strict_record.hpp"

namespace lumaro::logic::syntax {
namespace {

using json::field;

// Each use defines a function that returns the record of one node type, called by name in the
// table of alternatives below; Node stands for that type inside the field list.
LUMARO_LOGIC_RECORD(predicate_record, formula::Predicate, field<&Node::symbolId>("symbolId"),
                    field<&Node::arguments>("arguments"))
LUMARO_LOGIC_RECORD(equal_record, formula::Equal, field<&Node::left>("left"), field<&Node::right>("right"))
LUMARO_LOGIC_RECORD(not_record, formula::Not, field<&Node::body>("body"))
LUMARO_LOGIC_RECORD(and_record, formula::And, field<&Node::left>("left"), field<&Node::right>("right"))
LUMARO_LOGIC_RECORD(or_record, formula::Or, field<&Node::left>("left"), field<&Node::right>("right"))
LUMARO_LOGIC_RECORD(implies_record, formula::Implies, field<&Node::left>("left"), field<&Node::right>("right"))
LUMARO_LOGIC_RECORD(iff_record, formula::Iff, field<&Node::left>("left"), field<&Node::right>("right"))
LUMARO_LOGIC_RECORD(forall_record, formula::Forall, field<&Node::binderId>("binderId"),
                    field<&Node::displayName>("displayName"), field<&Node::body>("body"))
LUMARO_LOGIC_RECORD(exists_record, formula::Exists, field<&Node::binderId>("binderId"),
                    field<&Node::displayName>("displayName"), field<&Node::body>("body"))

// Truth and falsity carry nothing; their readers ignore every key beside "kind".
const json::Record& empty_record() {
  // Both constants share this record, so only their "kind" tells them apart.
  static const json::Record record{"Formula::constant", {}, json::Unknown::Skip, /*positional=*/false};
  return record;
}

}  // namespace

// Maps each "kind" to the record that describes the rest of the object. The tables are static, so
// the returned reference stays valid after the call.
const json::Variant& Formula::json_variant() {
  static const json::Alternative alternatives[] = {
      {"predicate", &predicate_record()},
      {"equal", &equal_record()},
      {"truth", &empty_record(), /*ignore_rest=*/true},
      {"falsity", &empty_record(), /*ignore_rest=*/true},
      {"not", &not_record()},
      {"and", &and_record()},
      {"or", &or_record()},
      {"implies", &implies_record()},
      {"iff", &iff_record()},
      {"forall", &forall_record()},
      {"exists", &exists_record()},
  };
  // A new node type without an entry here stops the build. Only the counts are compared, so
  // entries in the wrong order would still compile.
  static_assert(std::size(alternatives) == std::variant_size_v<Base>);
  // The lambda runs once, on the first call, so that positional can be switched off before the
  // variant becomes const.
  static const json::Variant variant = [] {
    json::Variant v = json::variant_of<Formula>("Formula", alternatives);
    v.positional = false;
    return v;
  }();
  return variant;
}

// Writes the entries in map order with a comma before each but the first; an empty map gives {}.
void Premises::json_text(std::string& out) const {
  out.push_back('{');
  bool first = true;
  for (const auto& [id, f] : *this) {
    if (!first) out.push_back(',');
    first = false;
    json::write_string(out, id);
    out.push_back(':');
    json::Codec<Formula>::text(out, f);
  }
  out.push_back('}');
}

json::Value Premises::json_value() const {
  // Starting from an explicit object makes an empty map come out as {} and not as null.
  json::Value out = json::Value::object();
  for (const auto& [id, f] : *this) out[id] = json::to_value(f);
  return out;
}

// Entries are gathered in a local map that replaces the target only at the end. A failure
// therefore leaves the target unchanged, and a success drops its earlier entries instead of
// merging with them.
json::Status Premises::json_read(const json::Value& value, Premises& into) {
  // Must come first, since get_ref below requires the value to be an object.
  if (!value.is_object()) return json::wrong_type("an object (premises)", value);
  Premises read;
  for (const auto& [id, v] : value.get_ref<const json::Value::object_t&>()) {
    Formula f;
    // The first bad entry ends the reading, and its id is added to the message: for id p1, the
    // reader's text is followed by (premise "p1").
    if (auto st = json::Codec<Formula>::read(v, f); !st)
      return json::fail(st.error().message + " (premise \"" + id + "\")");
    read.emplace(id, std::move(f));
  }
  into = std::move(read);
  return {};
}

// This reader and the ones below differ only in the target type, which selects the rules
// json::from_value applies.
json::Result<Formula> read_formula(const json::Value& value) { return json::from_value<Formula>(value); }
json::Result<std::vector<Formula>> read_formulas(const json::Value& value) {
  return json::from_value<std::vector<Formula>>(value);
}
json::Result<std::optional<Formula>> read_optional_formula(const json::Value& value) {
  return json::from_value<std::optional<Formula>>(value);
}
json::Result<Premises> read_premises(const json::Value& value) { return json::from_value<Premises>(value); }

}  // namespace lumaro::logic::syntax
