// Finite interpretations of a signature, and whether one fits a signature.
//
// An interpretation is a domain of 1 to 16 labelled objects, referred to by
// index (labels serve display only), with the object each constant and each
// free variable denotes, the extension of each predicate (a set of index
// tuples; the empty tuple makes a propositional letter true) and the complete
// table of each function (n^k entries in lexicographic argument order, first
// argument most significant). Maps are keyed by symbol id, in byte order.
//
// JSON form: {"domain", "constants", "variables", "predicates", "functions"},
// all five always; reading refuses a missing or unknown key, a negative,
// fractional or quoted index, and checks form only. validate_model checks the
// fit with a signature: labels, exact key sets per role, ranges, arities,
// repeated tuples, table lengths and a compact text of at most 256 KiB.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "core/logic/error.hpp"
#include "core/logic/syntax/term.hpp"

namespace lumaro::logic::model {

// A map from symbol id to T, written as a JSON object in ascending id order.
template <class T>
struct SymbolMap : std::map<std::string, T, std::less<>> {
  using Base = std::map<std::string, T, std::less<>>;
  using Base::Base;

  void json_text(std::string& out) const {
    out.push_back('{');
    bool first = true;
    for (const auto& [id, v] : *this) {
      if (!first) out.push_back(',');
      first = false;
      json::write_string(out, id);
      out.push_back(':');
      json::Codec<T>::text(out, v);
    }
    out.push_back('}');
  }
  json::Value json_value() const {
    json::Value out = json::Value::object();
    for (const auto& [id, v] : *this) out[id] = json::Codec<T>::value(v);
    return out;
  }
  static json::Status json_read(const json::Value& value, SymbolMap& into) {
    if (!value.is_object()) return json::wrong_type("an object", value);
    SymbolMap read;
    for (const auto& [id, v] : value.get_ref<const json::Value::object_t&>()) {
      T element{};
      if (auto st = json::Codec<T>::read(v, element); !st)
        return json::fail(st.error().message + " (symbol \"" + id + "\")");
      read.emplace(id, std::move(element));
    }
    into = std::move(read);
    return {};
  }
};

using Tuple = std::vector<std::size_t>;

struct Interpretation {
  std::vector<std::string> domain;
  SymbolMap<std::size_t> constants;
  SymbolMap<std::size_t> variables;
  SymbolMap<std::vector<Tuple>> predicates;
  SymbolMap<std::vector<std::size_t>> functions;

  static const json::Record& json_record();
};

inline constexpr std::size_t kMaxDomain = 16;
inline constexpr std::size_t kMaxLabelBytes = 64;
inline constexpr std::size_t kMaxModelBytes = 262'144;

json::Result<Interpretation> read_interpretation(const json::Value& value);

Status validate_model(std::span<const syntax::Symbol> signature, const Interpretation& model);

}  // namespace lumaro::logic::model
