// The proof a learner hands in: the argument (signature, named premises, goal)
// and its natural-deduction proof, written as nested scopes in the manner of a
// Fitch diagram.
//
// A block is one scope: the root, an assumption subproof, a subproof about an
// arbitrary fresh object, or one about a fresh object assumed to satisfy its
// assumption. Its entries are lines and child blocks, in proof order. A line
// asserts a formula by a rule of the classical profile, citing earlier facts
// (premises, assumptions of enclosing blocks, earlier lines) and discharging
// closed child blocks (subproofs).
//
// These are plain values that own their trees; nothing here checks ids,
// references or shapes (structure.hpp and check.hpp do). JSON forms: every key
// is always written, absent optionals as null, lists as arrays, "premises" as
// an object in ascending id order; entries and citations are tagged by "kind".
// Readers take keys in any order and are strict: an unknown key, a missing
// required key, a wrong type, a rule version outside 0..255 or an unknown kind
// refuses the whole outer record. Absent "citations" / "subproofs" read as
// empty lists (null is refused); absent "arguments" reads as {}, while any
// value given, null included, is kept as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "core/json/box.hpp"
#include "core/logic/syntax/formula.hpp"
#include "core/logic/syntax/term.hpp"

namespace lumaro::logic::kernel {

using syntax::Formula;

enum class BlockKind : std::uint8_t { Root, Assumption, Arbitrary, Existential };

// "root", "assumption", "arbitrary", "existential".
std::span<const std::string_view> json_names(BlockKind);

// The local object (eigenvariable) of an arbitrary or existential block.
struct Parameter {
  std::string id;
  std::string displayName;

  static const json::Record& json_record();
};

struct Subproof {
  std::string blockId;
  std::string conclusionStepId;

  static const json::Record& json_record();
};

namespace citation {
struct Premise {
  std::string id;
};
struct Assumption {
  std::string blockId;
};
struct Step {
  std::string stepId;
};
}  // namespace citation

using CitationBase = std::variant<citation::Premise, citation::Assumption, citation::Step>;

struct Citation : CitationBase {
  using Base = CitationBase;
  using Base::Base;
  using Premise = citation::Premise;
  using Assumption = citation::Assumption;
  using Step = citation::Step;

  static const json::Variant& json_variant();
};

struct Line {
  std::string id;
  std::optional<Formula> formula;
  std::string rule;
  std::uint8_t ruleVersion = 0;
  std::vector<Citation> citations;
  std::vector<Subproof> subproofs;
  json::Value arguments = json::Value::object();

  static const json::Record& json_record();
};

struct Block;

namespace entry {
struct LineEntry {
  Line line;
};
struct BlockEntry {
  json::Box<Block> block;
};
}  // namespace entry

using EntryBase = std::variant<entry::LineEntry, entry::BlockEntry>;

struct Entry : EntryBase {
  using Base = EntryBase;
  using Base::Base;

  static const json::Variant& json_variant();
};

struct Block {
  std::string id;
  BlockKind kind = BlockKind::Root;
  std::optional<Formula> assumption;
  std::optional<Parameter> parameter;
  std::vector<Entry> entries;

  static const json::Record& json_record();
};

struct ProofInput {
  syntax::Signature signature;
  syntax::Premises premises;
  std::optional<Formula> goal;
  Block root;
  std::optional<std::string> goalStepId;

  static const json::Record& json_record();
};

// Readers from a JSON value, all or nothing; Parameter and BlockKind also from
// stored text. Writers are json::to_value / json::to_text of the records.
json::Result<ProofInput> read_proof_input(const json::Value& value);
json::Result<Block> read_block(const json::Value& value);
json::Result<Line> read_line(const json::Value& value);
json::Result<Citation> read_citation(const json::Value& value);
json::Result<Parameter> read_parameter(const json::Value& value);
json::Result<Parameter> read_parameter_text(std::string_view text);
json::Result<BlockKind> read_block_kind(const json::Value& value);
json::Result<BlockKind> read_block_kind_text(std::string_view text);

}  // namespace lumaro::logic::kernel
