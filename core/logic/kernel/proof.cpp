// The proof records' strict JSON forms.
#include "core/logic/kernel/proof.hpp"

#include <iterator>

#include "core/logic/syntax/strict_record.hpp"

namespace lumaro::logic::kernel {
namespace {

using json::field;
using json::Presence;

// Kept in the order of BlockKind's enumerators; a new kind needs its name at the same position.
constexpr std::string_view kBlockKindNames[] = {"root", "assumption", "arbitrary", "existential"};

// The structs under citation and entry carry no json_record of their own, so their records are
// made here and the variant tables below point at them.
LUMARO_LOGIC_RECORD(premise_record, citation::Premise, field<&Node::id>("id"))
LUMARO_LOGIC_RECORD(assumption_record, citation::Assumption, field<&Node::blockId>("blockId"))
LUMARO_LOGIC_RECORD(step_record, citation::Step, field<&Node::stepId>("stepId"))
LUMARO_LOGIC_RECORD(line_entry_record, entry::LineEntry, field<&Node::line>("line"))
LUMARO_LOGIC_RECORD(block_entry_record, entry::BlockEntry, field<&Node::block>("block"))

// "arguments": any value, null included, kept as given; absent reads as {}.
json::Field arguments_field() {
  // Spelled out by hand because null must stay a value of its own and not be taken for an absent
  // field. The lambdas get the record as an untyped pointer and cast it to Line, so this field may
  // stand only in Line's record.
  return json::Field{
      "arguments",
      Presence::Defaulted,
      [](std::string& out, const void* r) { json::write(out, static_cast<const Line*>(r)->arguments); },
      [](const void* r) -> json::Value { return static_cast<const Line*>(r)->arguments; },
      [](const void*) -> bool { return false; },
      [](void* r, const json::Value& v) -> json::Status {
        // Stored unchecked, so a line whose arguments are a list or null still reads; the object
        // test in check_line then fails that one line instead of the whole read.
        static_cast<Line*>(r)->arguments = v;
        return {};
      },
      [](void* r) { static_cast<Line*>(r)->arguments = json::Value::object(); },
      [](const void* r) -> std::size_t { return json::text_size(static_cast<const Line*>(r)->arguments); },
  };
}

// Takes the usual variant table and switches its positional form off, in step with the records
// written out below, which pass positional=false.
template <class V>
json::Variant strict_variant(std::string_view name, std::span<const json::Alternative> alternatives) {
  json::Variant v = json::variant_of<V>(name, alternatives);
  v.positional = false;
  return v;
}

}  // namespace

std::span<const std::string_view> json_names(BlockKind) { return kBlockKindNames; }

const json::Record& Parameter::json_record() {
  static const json::Field fields[] = {field<&Parameter::id>("id"), field<&Parameter::displayName>("displayName")};
  static const json::Record record{"Parameter", fields, json::Unknown::Refuse, /*positional=*/false};
  return record;
}

const json::Record& Subproof::json_record() {
  static const json::Field fields[] = {field<&Subproof::blockId>("blockId"),
                                       field<&Subproof::conclusionStepId>("conclusionStepId")};
  static const json::Record record{"Subproof", fields, json::Unknown::Refuse, /*positional=*/false};
  return record;
}

const json::Variant& Citation::json_variant() {
  static const json::Alternative alternatives[] = {
      {"premise", &premise_record()},
      {"assumption", &assumption_record()},
      {"step", &step_record()},
  };
  // Compares the counts only: a citation kind added to CitationBase without a row here stops the
  // build, but two swapped rows would not.
  static_assert(std::size(alternatives) == std::variant_size_v<Base>);
  static const json::Variant variant = strict_variant<Citation>("Citation", alternatives);
  return variant;
}

// `formula` may be null, so a line with no formal reading yet can be stored; check_line answers it
// with interpretation_needed.
const json::Record& Line::json_record() {
  static const json::Field fields[] = {
      field<&Line::id>("id"),
      field<&Line::formula>("formula", Presence::NullWhenAbsent),
      field<&Line::rule>("rule"),
      field<&Line::ruleVersion>("ruleVersion"),
      field<&Line::citations>("citations", Presence::Defaulted),
      field<&Line::subproofs>("subproofs", Presence::Defaulted),
      arguments_field(),
  };
  static const json::Record record{"Line", fields, json::Unknown::Refuse, /*positional=*/false};
  return record;
}

const json::Variant& Entry::json_variant() {
  static const json::Alternative alternatives[] = {
      {"line", &line_entry_record()},
      {"block", &block_entry_record()},
  };
  // Guards the number of rows, as for Citation. A third entry kind would also need a branch in
  // walk, which takes an entry that is not a block to be a line.
  static_assert(std::size(alternatives) == std::variant_size_v<Base>);
  static const json::Variant variant = strict_variant<Entry>("Entry", alternatives);
  return variant;
}

// `kind` does not constrain the two optional fields here: an arbitrary block without a parameter
// still reads. The rules test the kind, assumption and parameter they need before using them.
const json::Record& Block::json_record() {
  static const json::Field fields[] = {
      field<&Block::id>("id"),
      field<&Block::kind>("kind"),
      field<&Block::assumption>("assumption", Presence::NullWhenAbsent),
      field<&Block::parameter>("parameter", Presence::NullWhenAbsent),
      field<&Block::entries>("entries"),
  };
  static const json::Record record{"Block", fields, json::Unknown::Refuse, /*positional=*/false};
  return record;
}

// A proof without a goal or a goal line still reads and can be checked line by line, but
// check_proof can then not call it complete.
const json::Record& ProofInput::json_record() {
  static const json::Field fields[] = {
      field<&ProofInput::signature>("signature"),
      field<&ProofInput::premises>("premises"),
      field<&ProofInput::goal>("goal", Presence::NullWhenAbsent),
      field<&ProofInput::root>("root"),
      field<&ProofInput::goalStepId>("goalStepId", Presence::NullWhenAbsent),
  };
  static const json::Record record{"ProofInput", fields, json::Unknown::Refuse, /*positional=*/false};
  return record;
}

// These readers settle the shape only; a proof that reads may still cite ids that do not exist,
// which check_line finds when it looks them up.
json::Result<ProofInput> read_proof_input(const json::Value& value) { return json::from_value<ProofInput>(value); }
json::Result<Block> read_block(const json::Value& value) { return json::from_value<Block>(value); }
json::Result<Line> read_line(const json::Value& value) { return json::from_value<Line>(value); }
json::Result<Citation> read_citation(const json::Value& value) { return json::from_value<Citation>(value); }
json::Result<Parameter> read_parameter(const json::Value& value) { return json::from_value<Parameter>(value); }
json::Result<Parameter> read_parameter_text(std::string_view text) { return json::from_text<Parameter>(text); }
json::Result<BlockKind> read_block_kind(const json::Value& value) { return json::from_value<BlockKind>(value); }
json::Result<BlockKind> read_block_kind_text(std::string_view text) { return json::from_text<BlockKind>(text); }

}  // namespace lumaro::logic::kernel
