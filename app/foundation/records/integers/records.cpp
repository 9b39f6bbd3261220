/*
 * Checks an accepted investigation, renders it as LaTeX, and converts it and its contexts to and
 * from JSON. Reading follows the static field tables and does not call `validate`, so a caller
 * that relies on the limits has to call it as well. `notation` joins the two records: the
 * specification gives the inputs and their order, the context gives the values, and the input id
 * links them.
 */
#include "app/foundation/records/integers/records.hpp"

#include "core/json/record.hpp"
#include "core/sequences/expr.hpp"

namespace lumaro::foundation::integers {
namespace {

// Counted in bytes, so a name with multi-byte characters reaches the limit before 128 characters.
constexpr std::size_t kMaxNameBytes = 128;
// The refusal text in `validate` spells this limit out in words, so the two change together.
constexpr std::size_t kMaxInputs = 16;

}  // namespace

const json::Record& NamedInput::json_record() {
  static const json::Field fields[] = {json::field<&NamedInput::id>("id"), json::field<&NamedInput::name>("name")};
  static const json::Record record{"NamedInput", fields, json::Unknown::Refuse, false};
  return record;
}

const json::Record& Specification::json_record() {
  static const json::Field fields[] = {json::field<&Specification::kind>("kind"),
                                       json::field<&Specification::name>("name"),
                                       json::field<&Specification::inputs>("inputs")};
  static const json::Record record{"Specification", fields, json::Unknown::Refuse, false};
  return record;
}

app::Status Specification::validate() const {
  if (kind != "integerInvestigation" || name.empty() || name.size() > kMaxNameBytes || inputs.empty() ||
      inputs.size() > kMaxInputs)
    return std::unexpected(
        model::AppError("invalid_request", "Name this investigation and supply one to sixteen inputs."));
  // Comparing an input with those before it covers every pair once, at most 120 pairs for sixteen
  // inputs. Names and ids are compared exactly, so a and A are different names.
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    bool fine = ::lumaro::sequences::identifier(inputs[i].name);
    for (std::size_t j = 0; fine && j < i; ++j)
      fine = inputs[j].name != inputs[i].name && inputs[j].id != inputs[i].id;
    if (!fine)
      return std::unexpected(model::AppError("invalid_request", "Use distinct input identities and valid unique names."));
  }
  return {};
}

std::string Specification::notation(const IntegerContext& context) const {
  std::string out;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const NamedInput& input = inputs[i];
    // The question mark stays when the context has no binding for the input, or a local one
    // without a value. An unbound a and a b holding 5 give a=?,\quad b=5.
    std::string value = "?";
    for (const InputBinding& bound : context.bindings) {
      if (bound.input_id != input.id) continue;
      if (!bound.binding.local())
        value = "\\text{linked}";
      else if (const auto& own = std::get<LocalBinding>(bound.binding).value)
        value = *own;
      // The first binding with the input's id decides; later ones are not looked at.
      break;
    }
    if (i > 0) out += ",\\quad ";
    for (const char c : input.name) {
      // In LaTeX math a bare underscore starts a subscript, so x_1 is written as x\_1.
      if (c == '_') out += '\\';
      out += c;
    }
    out += '=';
    out += value;
  }
  return out;
}

json::Result<Specification> Specification::from_value(const json::Value& value) {
  return json::from_value<Specification>(value);
}
json::Value Specification::to_value() const { return json::to_value(*this); }

const json::Record& IntegerContext::json_record() {
  static const json::Field fields[] = {
      json::field<&IntegerContext::id>("id"),
      json::field<&IntegerContext::notebook_id>("notebookId"),
      json::field<&IntegerContext::scope_id>("scopeId"),
      json::field<&IntegerContext::parent_id>("parentId", json::Presence::NullWhenAbsent),
      json::field<&IntegerContext::profile>("profile"),
      json::field<&IntegerContext::scalar_scope>("scalarScope", json::Presence::NullWhenAbsent),
      json::field<&IntegerContext::bindings>("bindings"),
  };
  static const json::Record record{"IntegerContext", fields, json::Unknown::Skip, false};
  return record;
}

json::Result<IntegerContext> IntegerContext::from_text(std::string_view text) {
  return json::from_text<IntegerContext>(text);
}
json::Result<IntegerContext> IntegerContext::from_value(const json::Value& value) {
  return json::from_value<IntegerContext>(value);
}
std::string IntegerContext::to_text() const { return json::to_text(*this); }
json::Value IntegerContext::to_value() const { return json::to_value(*this); }

}  // namespace lumaro::foundation::integers
