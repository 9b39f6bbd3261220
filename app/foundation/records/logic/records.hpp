// A learner's natural-deduction proof and the logical signature it is written
// against, as the notebook's document keeps them.
//
// A Proof version holds no formulas: its premises, goal and block assumptions
// name formula items of the document by ItemRef, and each line of a block is
// the id of a working step whose logic part holds the line's rule, citations
// and subproofs. A LogicContext is one immutable version of a signature, with
// the fixed rule profile, domain assumption and correspondence every context
// carries. Versions are never changed: an edit copies one, gives the copy a
// fresh id and names the copied version as its parent.
//
// JSON: every key is written, in member order for text, an absent optional as
// null. Reading takes an object (keys in any order, a repeated key in text
// refused, an unknown key refused, absent or null optionals read as none,
// every list required even when empty) or an array of every member in order.
// A block's kind also reads from {"<kind>": null}; its parameter also from
// [id, displayName]. A block entry that is a string is a line; anything else
// must read as a block, and the failure says only that the entry matched
// neither. Reading checks form only: the shape rules of a proof are the
// structure validation's.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/model/error.hpp"
#include "app/model/refs.hpp"
#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "core/logic/kernel/proof.hpp"
#include "core/json/box.hpp"
#include "core/logic/syntax/term.hpp"

namespace lumaro::foundation::logic {

using lumaro::logic::kernel::BlockKind;

// A block's kind with its lenient reader.
struct Kind {
  BlockKind value = BlockKind::Root;

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, Kind& into);
  bool operator==(const Kind&) const = default;
};

// The local object a block introduces, {id, displayName} or [id, displayName].
struct Parameter {
  std::string id;
  std::string display_name;

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, Parameter& into);
  bool operator==(const Parameter&) const = default;
};

struct ProofBlock;

// A line (the step id) or a nested block.
struct ProofEntry {
  std::variant<std::string, json::Box<ProofBlock>> value;

  const std::string* line() const { return std::get_if<std::string>(&value); }
  std::string* line() { return std::get_if<std::string>(&value); }
  const ProofBlock* block() const;
  ProofBlock* block();
  // The step id of a line, the block's id of a block.
  const std::string& key() const;

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, ProofEntry& into);
};

struct ProofBlock {
  std::string id;
  Kind kind;
  std::optional<ItemRef> assumption;
  std::optional<Parameter> parameter;
  std::vector<ProofEntry> entries;

  static const json::Record& json_record();
};

struct Proof {
  std::string id;
  std::string notebook_id;
  std::string proof_id;
  std::optional<std::string> parent_version_id;
  std::string title;
  std::string context_version_id;
  std::vector<ItemRef> premises;
  std::optional<ItemRef> goal;
  ProofBlock root;
  std::optional<std::string> goal_step_id;
  std::vector<json::Value> models;

  ProofRef reference() const { return ProofRef{proof_id, id}; }

  static json::Result<Proof> from_text(std::string_view text);
  std::string to_text() const;
  json::Value to_value() const;
  static const json::Record& json_record();
};

struct LogicContext {
  std::string kind = "logic";
  std::string id;
  std::string notebook_id;
  std::optional<std::string> parent_id;
  std::string scope_id;
  json::Value profile;
  json::Value domain;
  lumaro::logic::syntax::Signature signature;
  json::Value correspondence;

  static json::Result<LogicContext> from_text(std::string_view text);
  static json::Result<LogicContext> from_value(const json::Value& value);
  std::string to_text() const;
  json::Value to_value() const;
  static const json::Record& json_record();
};

// The fixed members every context carries.
json::Value profile_value();         // {"id": "logic-classical-v1", "version": 1}
json::Value domain_value();          // {"kind": "objects", "nonempty": true}
json::Value correspondence_value();  // {"id": "mu-pfl-logic-bridge-v1", "version": 1}

// The block with that id: the block itself, else the first nested block with
// it, depth first in entry order (each block before those inside it).
const ProofBlock* block(const ProofBlock& root, std::string_view id);
ProofBlock* block_mut(ProofBlock& root, std::string_view id);

// A first version of a context from the signature the front end sent: a JSON
// array of symbols, validated. New id and scope id, no parent.
app::Result<LogicContext> context(std::string_view notebook_id, const json::Value& signature);

// Display name to parameter id of the blocks from `root` down to and including
// the block `target` (the innermost wins a clash); none when no block of the
// subtree has that id.
std::optional<std::map<std::string, std::string, std::less<>>> parameters(const ProofBlock& root,
                                                                           std::string_view target);

// The step ids of every line of the block, depth first in entry order.
std::vector<std::string> step_ids(const ProofBlock& block);

// The block's assumption, then those of its nested blocks, depth first.
std::vector<ItemRef> item_refs(const ProofBlock& block);

}  // namespace lumaro::foundation::logic
