// The records of connected algebra: versions of a group of lines that share
// symbols, versions of a system of equations posed over one group version, and
// which member line provides each shared symbol.
//
// Every version is immutable once stored: a change makes a new version with a
// fresh `id` and `parent_id` naming the one it replaces, under the same
// `scope_id` or `system_id`. A document names the current version of each group
// and system by ScopeRef / SystemRef (app/model/refs.hpp).
//
// Stored text: compact, keys in member order, an absent `parent_id` or
// `branch_of` written as null (never left out). Reading takes the object form
// (keys in any order, matched exactly; unknown keys skipped; a repeated key
// refused in text; a missing or null required member refused; absent or null
// options read as none) or the positional form (an array of every member in
// order). Reading checks no count, length or cross-reference: the builders of
// versions and the lookups do that.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/error.hpp"
#include "app/model/refs.hpp"
#include "core/json/json.hpp"

namespace lumaro::json {
struct Record;
}

namespace lumaro::foundation::connected {

// The member line whose statement defines one shared symbol. It names the
// line by its lasting `itemId`, so it survives new versions of that line.
struct Binding {
  std::string symbol_id;
  std::string provider_item_id;

  bool operator==(const Binding&) const = default;
  static const json::Record& json_record();
};

struct Scope {
  std::string id;
  std::string scope_id;
  std::string notebook_id;
  std::optional<std::string> parent_id;
  std::string title;
  std::string context_version_id;
  std::vector<ItemRef> members;  // group order, each item at most once
  std::vector<Binding> bindings;
  std::optional<ScopeRef> branch_of;
  std::string created_at;  // stamped by the store when committed

  ScopeRef reference() const { return ScopeRef{scope_id, id}; }

  static json::Result<Scope> from_text(std::string_view text);
  static json::Result<Scope> from_value(const json::Value& value);
  std::string to_text() const;
  json::Value to_value() const;

  bool operator==(const Scope&) const = default;
  static const json::Record& json_record();
};

struct System {
  std::string id;
  std::string system_id;
  std::string notebook_id;
  std::optional<std::string> parent_id;
  ScopeRef scope;                    // the exact group version it is posed over
  std::vector<ItemRef> equations;    // member lines of that version
  std::vector<std::string> unknowns; // shared scalar symbol ids
  std::string created_at;

  SystemRef reference() const { return SystemRef{system_id, id}; }

  static json::Result<System> from_text(std::string_view text);
  static json::Result<System> from_value(const json::Value& value);
  std::string to_text() const;
  json::Value to_value() const;

  bool operator==(const System&) const = default;
  static const json::Record& json_record();
};

// The failures and payload members the lookups, the graph and the resolver share.
std::unexpected<model::AppError> invalid_data();
std::unexpected<model::AppError> invalid_request(std::string message);
std::unexpected<model::AppError> refusal(std::string_view code, std::string message);
// The member `key` of an object when it is there and not null.
const json::Value* present(const json::Value& payload, std::string_view key);
// The member `key` of an object, or null.
const json::Value& member_or_null(const json::Value& object, std::string_view key);


// A reading failure of any of these records as the application reports it:
// "invalid_data", the reader's own detail dropped.
template <class T>
app::Result<T> read(json::Result<T> read) {
  if (!read) return invalid_data();
  return std::move(*read);
}

}  // namespace lumaro::foundation::connected
