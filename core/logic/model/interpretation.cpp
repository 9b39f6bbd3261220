/*
 * Reads an interpretation from JSON and decides whether it fits a signature. Reading goes through
 * the field record and settles form only; validate_model then works from cheap, general checks
 * towards detailed ones. Its order matters: the domain size bounds every index, and the key check
 * must succeed before predicates and tables are looked up by symbol id. The text size is measured
 * last, on a model that has passed everything else.
 */
#include "core/logic/model/interpretation.hpp"

#include <limits>
#include <set>

#include "core/logic/syntax/validate.hpp"

namespace lumaro::logic::model {
namespace {

using syntax::Role;

// n^k, saturating at the machine word's maximum.
std::size_t power(std::size_t n, std::size_t k) {
  std::size_t out = 1;
  for (std::size_t i = 0; i < k; ++i) {
    // Dividing first detects the overflow before the product can wrap. With a 64-bit word, n = 16
    // and k = 16, out is 2^60 before the last step, which exceeds max / 16, so the maximum is
    // returned.
    if (n != 0 && out > std::numeric_limits<std::size_t>::max() / n) return std::numeric_limits<std::size_t>::max();
    out *= n;
  }
  return out;
}

template <class T>
bool keys_match(const SymbolMap<T>& map, std::span<const syntax::Symbol> signature, Role role) {
  std::set<std::string_view> wanted;
  for (const syntax::Symbol& s : signature)
    if (s.role == role) wanted.insert(s.id);
  // Equal sizes plus every map key being wanted means the two sets are the same, so no second loop
  // is needed to find missing keys.
  if (wanted.size() != map.size()) return false;
  for (const auto& [id, v] : map)
    if (!wanted.contains(id)) return false;
  return true;
}

}  // namespace

const json::Record& Interpretation::json_record() {
  // Function-local statics are built on the first call and last until the program ends, so the
  // returned reference stays valid.
  static const json::Field fields[] = {
      json::field<&Interpretation::domain>("domain"),         json::field<&Interpretation::constants>("constants"),
      json::field<&Interpretation::variables>("variables"),   json::field<&Interpretation::predicates>("predicates"),
      json::field<&Interpretation::functions>("functions"),
  };
  static const json::Record record{"Interpretation", fields, json::Unknown::Refuse, /*positional=*/false};
  return record;
}

json::Result<Interpretation> read_interpretation(const json::Value& value) {
  return json::from_value<Interpretation>(value);
}

Status validate_model(std::span<const syntax::Symbol> signature, const Interpretation& model) {
  if (auto st = syntax::validate_signature(signature); !st) return st;
  const auto bad_domain = [] { return fail("invalid_model", "Give the domain 1–16 distinct object labels."); };
  const std::size_t n = model.domain.size();
  if (n < 1 || n > kMaxDomain) return bad_domain();
  // A repeated label collapses in the set and makes it smaller than n.
  if (std::set<std::string_view>(model.domain.begin(), model.domain.end()).size() != n) return bad_domain();
  for (const std::string& label : model.domain)
    if (label.empty() || label.size() > kMaxLabelBytes) return bad_domain();

  if (!keys_match(model.constants, signature, Role::Constant) ||
      !keys_match(model.variables, signature, Role::FreeVariable) ||
      !keys_match(model.predicates, signature, Role::Predicate) ||
      !keys_match(model.functions, signature, Role::Function))
    return fail("needs_interpretation",
                "Supply an interpretation for every declared symbol. An empty predicate extension must be explicit.");
  for (const auto* map : {&model.constants, &model.variables})
    for (const auto& [id, index] : *map)
      if (index >= n) return fail("invalid_model", "A denotation is outside the domain.");

  for (const syntax::Symbol& symbol : signature) {
    const std::size_t cells = power(n, symbol.arity);
    if (symbol.role == Role::Predicate) {
      // The result of find is used without a test because keys_match has shown that each predicate
      // symbol has an entry; the function lookup below relies on the same.
      const std::vector<Tuple>& extension = model.predicates.find(symbol.id)->second;
      const auto refuse = [] {
        return fail("invalid_model", "Predicate tuples must have the declared arity and domain objects.");
      };
      // More tuples than cells must include a repeat or a misfit, so this refuses before the set
      // is filled. With arity 0 there is one cell, and the extension is either empty or holds just
      // the empty tuple.
      if (extension.size() > cells) return refuse();
      std::set<Tuple> seen;
      for (const Tuple& tuple : extension) {
        if (!seen.insert(tuple).second || tuple.size() != symbol.arity) return refuse();
        for (std::size_t index : tuple)
          if (index >= n) return refuse();
      }
    } else if (symbol.role == Role::Function) {
      const std::vector<std::size_t>& table = model.functions.find(symbol.id)->second;
      // A binary function over three objects needs exactly 3 * 3 = 9 entries, each below 3.
      bool total = table.size() == cells;
      for (std::size_t value : table) total = total && value < n;
      if (!total) return fail("needs_interpretation", "Supply a total function table in lexicographic argument order.");
    }
  }
  if (json::to_text(model).size() > kMaxModelBytes) return fail("logic_limit", "The model exceeds 256 KiB.");
  return {};
}

}  // namespace lumaro::logic::model
