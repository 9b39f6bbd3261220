/*
 * Reads and writes proofs and logic contexts as JSON, builds a first context from a signature, and
 * answers questions about the tree of proof blocks. Records with fixed keys go through static
 * field tables; kinds, parameters and entries have hand-written readers because they accept more
 * than one form. A block holds entries and an entry may hold a block, so both the JSON reader and
 * the tree functions recurse through that pair, visiting entries in order. The tree functions look
 * only at ids, parameters and assumptions and never resolve a step or an item.
 */
#include "app/foundation/records/logic/records.hpp"

#include <array>
#include <span>
#include <utility>

#include "app/foundation/versions.hpp"
#include "core/logic/syntax/validate.hpp"

namespace lumaro::foundation::logic {

using json::field;
using json::Presence;

namespace {

// A signature that does not read.
model::AppError unreadable() {
  // A signature that is not an array and one with a malformed symbol give this same error, so the
  // caller does not learn which element failed.
  return model::AppError(std::string(model::kInvalidData), std::string(model::kInvalidDataMessage));
}

}  // namespace

// ---- kinds and parameters ----

void Kind::json_text(std::string& out) const { json::Codec<BlockKind>::text(out, value); }
json::Value Kind::json_value() const { return json::Codec<BlockKind>::value(value); }

// Both forms end in the same codec and so accept the same names: {"existential": null} is read as
// if it were "existential". The size test must stand before begin(), which has no entry to give in
// an empty object.
json::Status Kind::json_read(const json::Value& v, Kind& into) {
  if (v.is_string()) return json::Codec<BlockKind>::read(v, into.value);
  // {"existential": null} names the kind by its only key.
  if (v.is_object() && v.size() == 1 && v.begin().value().is_null())
    return json::Codec<BlockKind>::read(json::Value(v.begin().key()), into.value);
  return json::fail("a block kind is one of four names");
}

void Parameter::json_text(std::string& out) const {
  out.append("{\"id\":");
  json::write_string(out, id);
  out.append(",\"displayName\":");
  json::write_string(out, display_name);
  out.push_back('}');
}

json::Value Parameter::json_value() const { return json::Value{{"id", id}, {"displayName", display_name}}; }

// A size of two together with both keys found rules out any further key. The end() tests come
// before the iterators are used, and `into` is assigned only once both strings are known to be
// present, so a refusal leaves it unchanged.
json::Status Parameter::json_read(const json::Value& v, Parameter& into) {
  if (v.is_array()) {
    if (v.size() != 2 || !v[0].is_string() || !v[1].is_string()) return json::fail("a parameter is [id, displayName]");
    into = Parameter{v[0].get<std::string>(), v[1].get<std::string>()};
    return {};
  }
  if (!v.is_object()) return json::wrong_type("an object", v);
  const auto id = v.find("id");
  const auto name = v.find("displayName");
  if (v.size() != 2 || id == v.end() || name == v.end() || !id->is_string() || !name->is_string())
    return json::fail("a parameter is exactly {id, displayName}");
  into = Parameter{id->get<std::string>(), name->get<std::string>()};
  return {};
}

// ---- entries ----

const ProofBlock* ProofEntry::block() const {
  const auto* boxed = std::get_if<json::Box<ProofBlock>>(&value);
  return boxed != nullptr ? &**boxed : nullptr;
}

ProofBlock* ProofEntry::block() {
  auto* boxed = std::get_if<json::Box<ProofBlock>>(&value);
  return boxed != nullptr ? &**boxed : nullptr;
}

// The variant has two alternatives, so an entry that is not a line has a block to dereference. The
// writers below rely on the same rule.
const std::string& ProofEntry::key() const { return line() != nullptr ? *line() : block()->id; }

void ProofEntry::json_text(std::string& out) const {
  if (line() != nullptr)
    json::write_string(out, *line());
  else
    json::Codec<ProofBlock>::text(out, *block());
}

json::Value ProofEntry::json_value() const {
  return line() != nullptr ? json::Value(*line()) : json::Codec<ProofBlock>::value(*block());
}

// The block is read into a local first, so a failure leaves `into` untouched. Reading a block
// reads its entries through this function again, which is how nesting of any depth is handled; the
// inner error is replaced at each level by the general one.
json::Status ProofEntry::json_read(const json::Value& v, ProofEntry& into) {
  if (v.is_string()) {
    into.value = v.get<std::string>();
    return {};
  }
  ProofBlock nested;
  if (!json::Codec<ProofBlock>::read(v, nested)) return json::fail("the entry is neither a line nor a block");
  into.value = json::Box<ProofBlock>(std::move(nested));
  return {};
}

// ---- records ----

const json::Record& ProofBlock::json_record() {
  // The order of this table is part of the format: text is written in it and the array form is
  // read by position, so moving a line changes both.
  static const json::Field fields[] = {
      field<&ProofBlock::id>("id"),
      field<&ProofBlock::kind>("kind"),
      field<&ProofBlock::assumption>("assumption", Presence::NullWhenAbsent),
      field<&ProofBlock::parameter>("parameter", Presence::NullWhenAbsent),
      field<&ProofBlock::entries>("entries"),
  };
  static const json::Record record{"ProofBlock", fields, json::Unknown::Refuse, true};
  return record;
}

const json::Record& Proof::json_record() {
  static const json::Field fields[] = {
      field<&Proof::id>("id"),
      field<&Proof::notebook_id>("notebookId"),
      field<&Proof::proof_id>("proofId"),
      field<&Proof::parent_version_id>("parentVersionId", Presence::NullWhenAbsent),
      field<&Proof::title>("title"),
      field<&Proof::context_version_id>("contextVersionId"),
      field<&Proof::premises>("premises"),
      field<&Proof::goal>("goal", Presence::NullWhenAbsent),
      field<&Proof::root>("root"),
      field<&Proof::goal_step_id>("goalStepId", Presence::NullWhenAbsent),
      field<&Proof::models>("models"),
  };
  static const json::Record record{"Proof", fields, json::Unknown::Refuse, true};
  return record;
}

json::Result<Proof> Proof::from_text(std::string_view text) { return json::from_text<Proof>(text); }
std::string Proof::to_text() const { return json::to_text(*this); }
json::Value Proof::to_value() const { return json::to_value(*this); }

const json::Record& LogicContext::json_record() {
  static const json::Field fields[] = {
      field<&LogicContext::kind>("kind"),
      field<&LogicContext::id>("id"),
      field<&LogicContext::notebook_id>("notebookId"),
      field<&LogicContext::parent_id>("parentId", Presence::NullWhenAbsent),
      field<&LogicContext::scope_id>("scopeId"),
      field<&LogicContext::profile>("profile"),
      field<&LogicContext::domain>("domain"),
      field<&LogicContext::signature>("signature"),
      field<&LogicContext::correspondence>("correspondence"),
  };
  static const json::Record record{"LogicContext", fields, json::Unknown::Refuse, true};
  return record;
}

json::Result<LogicContext> LogicContext::from_text(std::string_view text) {
  return json::from_text<LogicContext>(text);
}
json::Result<LogicContext> LogicContext::from_value(const json::Value& value) {
  return json::from_value<LogicContext>(value);
}
std::string LogicContext::to_text() const { return json::to_text(*this); }
json::Value LogicContext::to_value() const { return json::to_value(*this); }

// `context` puts this object and the two below into each context it makes; the record keeps them
// as plain JSON values.
json::Value profile_value() { return json::Value{{"id", "logic-classical-v1"}, {"version", 1}}; }
json::Value domain_value() { return json::Value{{"kind", "objects"}, {"nonempty", true}}; }
json::Value correspondence_value() { return json::Value{{"id", "mu-pfl-logic-bridge-v1"}, {"version", 1}}; }

// ---- operations ----

const ProofBlock* block(const ProofBlock& root, std::string_view id) {
  // Testing the root before its entries makes an outer block win over a nested one with the same
  // id. The result points into the tree, so adding or removing entries can leave it dangling.
  if (root.id == id) return &root;
  for (const ProofEntry& entry : root.entries) {
    if (const ProofBlock* nested = entry.block()) {
      if (const ProofBlock* found = block(*nested, id)) return found;
    }
  }
  return nullptr;
}

// Shares the search above instead of repeating it. Casting const away is well defined here because
// the blocks belong to the tree the caller passed as mutable.
ProofBlock* block_mut(ProofBlock& root, std::string_view id) {
  return const_cast<ProofBlock*>(block(std::as_const(root), id));
}

// Symbols are read one by one and then validated together. A symbol that does not read gives the
// general error, while a signature that breaks a rule keeps the validator's own code and message.
// Ids are drawn only after both steps succeed. An empty array skips the loop and is left to the
// validator.
app::Result<LogicContext> context(std::string_view notebook_id, const json::Value& signature) {
  if (!signature.is_array()) return std::unexpected(unreadable());
  LogicContext made;
  for (const json::Value& element : signature) {
    json::Result<lumaro::logic::syntax::Symbol> symbol = json::from_value<lumaro::logic::syntax::Symbol>(element);
    if (!symbol) return std::unexpected(unreadable());
    made.signature.push_back(std::move(*symbol));
  }
  if (auto valid = lumaro::logic::syntax::validate_signature(made.signature); !valid)
    return std::unexpected(model::AppError(valid.error().code, valid.error().message));
  made.id = foundation::id();
  made.notebook_id = std::string(notebook_id);
  made.scope_id = foundation::id();
  made.profile = profile_value();
  made.domain = domain_value();
  made.correspondence = correspondence_value();
  return made;
}

// An empty map and none differ: the map means the target was found with no parameter on the way,
// none means it is not in this subtree. Only the branch that contains the target is merged, so
// parameters of sibling blocks stay out of scope.
std::optional<std::map<std::string, std::string, std::less<>>> parameters(const ProofBlock& root,
                                                                           std::string_view target) {
  std::map<std::string, std::string, std::less<>> in_scope;
  if (root.parameter) in_scope[root.parameter->display_name] = root.parameter->id;
  if (root.id == target) return in_scope;
  for (const ProofEntry& entry : root.entries) {
    const ProofBlock* nested = entry.block();
    if (nested == nullptr) continue;
    if (auto inner = parameters(*nested, target)) {
      // Inner names overwrite outer ones: with c as p1 in the root and c as p2 in the target, the
      // result maps c to p2.
      for (auto& [name, id] : *inner) in_scope[name] = id;
      return in_scope;
    }
  }
  return std::nullopt;
}

namespace {
// One vector is passed down the recursion, so nested lines land between their neighbours: entries
// s1, a block holding s2, then s3 give s1, s2, s3.
void collect_steps(const ProofBlock& block, std::vector<std::string>& out) {
  for (const ProofEntry& entry : block.entries) {
    if (const std::string* line = entry.line())
      out.push_back(*line);
    else
      collect_steps(*entry.block(), out);
  }
}
void collect_refs(const ProofBlock& block, std::vector<ItemRef>& out) {
  // A block without an assumption adds nothing, and an item assumed twice is listed twice. A
  // proof's premises and goal lie outside its blocks and have to be gathered separately.
  if (block.assumption) out.push_back(*block.assumption);
  for (const ProofEntry& entry : block.entries)
    if (const ProofBlock* nested = entry.block()) collect_refs(*nested, out);
}
}  // namespace

std::vector<std::string> step_ids(const ProofBlock& block) {
  std::vector<std::string> out;
  collect_steps(block, out);
  return out;
}

std::vector<ItemRef> item_refs(const ProofBlock& block) {
  std::vector<ItemRef> out;
  collect_refs(block, out);
  return out;
}

}  // namespace lumaro::foundation::logic
