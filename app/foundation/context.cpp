/*
 * Reads, writes and compares Context records. One field table describes the JSON form, and the
 * conversions hand their work to the generic json functions; only reading from text adds a step, a
 * parse that is told which objects belong to the record itself. Equality is written out by hand
 * because symbols and free JSON values need their own comparisons.
 */
#include "app/foundation/context.hpp"

#include <algorithm>

#include "app/foundation/kept_values.hpp"
#include "app/foundation/record_text.hpp"
#include "core/json/record.hpp"

namespace lumaro::foundation {
namespace {

// The context's own objects: the context, each symbol and each assumption.
// Given values and the evaluation argument are free values.
bool own_object(std::span<const PathStep> path) {
  if (path.empty()) return true;
  // The path ["symbols", 3] is a symbol and matches; ["symbols"] is the list itself and
  // ["givenValues", 0] a free value, so neither does.
  return path.size() == 2 && path[1].is_index && (path[0].names("symbols", 6) || path[0].names("assumptions", 9));
}

bool same_symbols(const std::vector<scalar::Symbol>& a, const std::vector<scalar::Symbol>& b) {
  // Symbols are compared position by position, so the same symbols in another order make the
  // contexts differ.
  return std::ranges::equal(a, b, [](const scalar::Symbol& x, const scalar::Symbol& y) {
    return x.id == y.id && x.name == y.name && x.role == y.role;
  });
}

}  // namespace

const json::Record& Context::json_record() {
  using json::Presence;
  static const json::Field fields[] = {
      json::field<&Context::version>("version", Presence::OmitWhenAbsent),
      json::field<&Context::id>("id"),
      json::field<&Context::notebook_id>("notebookId"),
      json::field<&Context::parent_id>("parentId", Presence::NullWhenAbsent),
      json::field<&Context::scope_id>("scopeId"),
      json::field<&Context::domain>("domain"),
      json::field<&Context::symbols>("symbols"),
      json::field<&Context::given_values>("givenValues"),
      json::field<&Context::evaluation_argument>("evaluationArgument", Presence::NullWhenAbsent),
      json::field<&Context::assumptions>("assumptions"),
      json::field<&Context::target_symbol_id>("targetSymbolId", Presence::NullWhenAbsent),
  };
  static const json::Record record{"Context", fields, json::Unknown::Skip, true};
  return record;
}

json::Result<Context> Context::from_text(std::string_view text) {
  // own_object is consulted only here. from_value receives a tree that is already parsed, so it
  // applies no such path test.
  const json::Value value = LUMARO_TRY(parse_record_text(text, own_object));
  return from_value(value);
}

json::Result<Context> Context::from_value(const json::Value& value) { return json::from_value<Context>(value); }

std::string Context::to_text() const { return json::to_text(*this); }

json::Value Context::to_value() const { return json::to_value(*this); }

bool Context::operator==(const Context& other) const {
  return version == other.version && id == other.id && notebook_id == other.notebook_id &&
         parent_id == other.parent_id && scope_id == other.scope_id && domain == other.domain &&
         same_symbols(symbols, other.symbols) && same_values(given_values, other.given_values) &&
         same_value(evaluation_argument, other.evaluation_argument) && assumptions == other.assumptions &&
         target_symbol_id == other.target_symbol_id;
}

}  // namespace lumaro::foundation
