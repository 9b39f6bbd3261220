// What part of a notebook a learner's question, a tutor message or a guide is
// about, and the topic selections that some of those parts carry.
//
// All five records are tagged by "kind". Every kind refuses keys that are not
// its own, except `current`, which ignores whatever else its object holds. The
// JSON value form is canonical: a guide request is admitted only when the stored
// context, written as a value, equals the request's context as a value, so
// every member is always written (`contextVersionId` as null when absent).
//
// Opaque JSON members (`selection` of a data selection, `arguments` of an
// operation) are compared with json::equal, so 1 and 1.0 are different
// selections; that is why the records holding them define their own equality.
//
// The default context is `current`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/model/refs.hpp"
#include "app/pages/passage.hpp"
#include "core/json/record.hpp"

namespace lumaro::guides {

// Alternatives of the four topic selections. `Input` and `Operation` have the
// same shape wherever they occur, so the selections share them.
namespace selection {

struct Term {
  std::uint32_t index = 0;
  static const json::Record& json_record();
  bool operator==(const Term&) const = default;
};

struct Range {
  std::uint32_t from = 0;
  std::uint32_t count = 0;
  static const json::Record& json_record();
  bool operator==(const Range&) const = default;
};

struct Prefix {
  std::uint32_t count = 0;
  static const json::Record& json_record();
  bool operator==(const Prefix&) const = default;
};

struct Input {
  std::string input_id;
  static const json::Record& json_record();
  bool operator==(const Input&) const = default;
};

struct Parameter {
  std::string parameter_id;
  static const json::Record& json_record();
  bool operator==(const Parameter&) const = default;
};

struct Trial {
  std::string run_id;
  static const json::Record& json_record();
  bool operator==(const Trial&) const = default;
};

// One result of one operation of a topic: its arguments exactly as given, and
// the path of the selected part of its result.
struct Operation {
  json::Value arguments;
  std::string result_path;
  static const json::Record& json_record();
  bool operator==(const Operation& other) const;
};

}  // namespace selection

struct IntegerSelection : std::variant<selection::Input, selection::Operation> {
  using Base = std::variant<selection::Input, selection::Operation>;
  using Base::Base;
  using Input = selection::Input;
  using Operation = selection::Operation;

  static const json::Variant& json_variant();
  bool operator==(const IntegerSelection&) const = default;
};

struct CountingSelection : std::variant<selection::Parameter, selection::Operation> {
  using Base = std::variant<selection::Parameter, selection::Operation>;
  using Base::Base;
  using Parameter = selection::Parameter;
  using Operation = selection::Operation;

  static const json::Variant& json_variant();
  bool operator==(const CountingSelection&) const = default;
};

struct SequenceSelection : std::variant<selection::Term, selection::Range, selection::Prefix> {
  using Base = std::variant<selection::Term, selection::Range, selection::Prefix>;
  using Base::Base;
  using Term = selection::Term;
  using Range = selection::Range;
  using Prefix = selection::Prefix;

  static const json::Variant& json_variant();
  bool operator==(const SequenceSelection&) const = default;
};

struct ProbabilitySelection : std::variant<selection::Trial, selection::Input, selection::Operation> {
  using Base = std::variant<selection::Trial, selection::Input, selection::Operation>;
  using Base::Base;
  using Trial = selection::Trial;
  using Input = selection::Input;
  using Operation = selection::Operation;

  static const json::Variant& json_variant();
  bool operator==(const ProbabilitySelection&) const = default;
};

// The kinds of QuestionContext, reachable as QuestionContext::Item and so on.
namespace question_context {

using foundation::ConstructionRef;
using foundation::ItemRef;
using foundation::ProofRef;
using foundation::ScopeRef;
using foundation::SystemRef;

struct DataSelection {
  ItemRef item_ref;
  std::string context_id;
  json::Value selection;  // belongs to the data topic; carried unchanged
  static const json::Record& json_record();
  bool operator==(const DataSelection& other) const;
};

struct ProbabilitySelection {
  ItemRef item_ref;
  std::string context_id;
  guides::ProbabilitySelection selection;
  static const json::Record& json_record();
  bool operator==(const ProbabilitySelection&) const = default;
};

struct CountingSelection {
  ItemRef item_ref;
  std::string context_id;
  guides::CountingSelection selection;
  static const json::Record& json_record();
  bool operator==(const CountingSelection&) const = default;
};

struct Current {
  static const json::Record& json_record();
  bool operator==(const Current&) const = default;
};

struct SourceReading {
  std::vector<pages::PagePassage> passages;
  static const json::Record& json_record();
  bool operator==(const SourceReading&) const = default;
};

struct Item {
  ItemRef item_ref;
  std::optional<std::string> context_version_id;
  static const json::Record& json_record();
  bool operator==(const Item&) const = default;
};

struct IntegerSelection {
  ItemRef item_ref;
  std::string context_id;
  guides::IntegerSelection selection;
  static const json::Record& json_record();
  bool operator==(const IntegerSelection&) const = default;
};

struct SequenceSelection {
  ItemRef item_ref;
  std::string context_id;
  guides::SequenceSelection selection;
  static const json::Record& json_record();
  bool operator==(const SequenceSelection&) const = default;
};

struct GeometryObject {
  ConstructionRef construction_ref;
  ItemRef item_ref;
  static const json::Record& json_record();
  bool operator==(const GeometryObject&) const = default;
};

struct AlgebraItem {
  ItemRef item_ref;
  ScopeRef scope_ref;
  static const json::Record& json_record();
  bool operator==(const AlgebraItem&) const = default;
};

struct AlgebraSystem {
  SystemRef system_ref;
  static const json::Record& json_record();
  bool operator==(const AlgebraSystem&) const = default;
};

struct LogicProof {
  ProofRef proof_ref;
  static const json::Record& json_record();
  bool operator==(const LogicProof&) const = default;
};

struct LogicStep {
  ProofRef proof_ref;
  std::string step_id;
  static const json::Record& json_record();
  bool operator==(const LogicStep&) const = default;
};

struct WorkingStep {
  std::string step_id;
  static const json::Record& json_record();
  bool operator==(const WorkingStep&) const = default;
};

struct GuideStep {
  std::string guide_id;
  std::string step_id;
  static const json::Record& json_record();
  bool operator==(const GuideStep&) const = default;
};

using Alternatives =
    std::variant<DataSelection, ProbabilitySelection, CountingSelection, Current, SourceReading, Item,
                 IntegerSelection, SequenceSelection, GeometryObject, AlgebraItem, AlgebraSystem, LogicProof,
                 LogicStep, WorkingStep, GuideStep>;

}  // namespace question_context

struct QuestionContext : question_context::Alternatives {
  using Base = question_context::Alternatives;
  using Base::Base;
  QuestionContext() : Base(std::in_place_type<question_context::Current>) {}

  using DataSelection = question_context::DataSelection;
  using ProbabilitySelection = question_context::ProbabilitySelection;
  using CountingSelection = question_context::CountingSelection;
  using Current = question_context::Current;
  using SourceReading = question_context::SourceReading;
  using Item = question_context::Item;
  using IntegerSelection = question_context::IntegerSelection;
  using SequenceSelection = question_context::SequenceSelection;
  using GeometryObject = question_context::GeometryObject;
  using AlgebraItem = question_context::AlgebraItem;
  using AlgebraSystem = question_context::AlgebraSystem;
  using LogicProof = question_context::LogicProof;
  using LogicStep = question_context::LogicStep;
  using WorkingStep = question_context::WorkingStep;
  using GuideStep = question_context::GuideStep;

  static const json::Variant& json_variant();
  bool operator==(const QuestionContext&) const = default;
};

}  // namespace lumaro::guides
