// Truth tables of propositional arguments.
//
// The premises and the optional goal may use only propositional letters
// (predicates of arity 0), truth, falsity and the connectives. Every distinct
// sub-formula (up to alpha-equivalence) gets a column, in post-order across
// the premises and then the goal; every column is evaluated in every row, the
// first atom (in signature order) being the most significant bit of the row
// number. A column's bits are packed four rows to a lower-case hex digit, row
// 4j + t being bit 2^t of digit j. At most 12 atoms and 256 columns; every
// evaluation charges the caller's budget.
//
// The outcome is "evaluated" without a goal, otherwise "refuted" when some row
// makes every premise true and the goal false (the first such row is the
// countervaluation), and "established" when none does.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/json/record.hpp"
#include "core/logic/budget.hpp"
#include "core/logic/error.hpp"
#include "core/logic/model/interpretation.hpp"
#include "core/logic/syntax/formula.hpp"

namespace lumaro::logic::model {

struct TruthColumn {
  std::string label;
  std::string bits;

  static const json::Record& json_record();
};

struct TruthTable {
  std::string kind = "logicTruthTable";
  std::vector<std::string> atoms;
  std::vector<TruthColumn> columns;
  std::vector<std::uint64_t> premiseColumns;
  std::optional<std::uint64_t> goalColumn;
  std::uint64_t assignmentCount = 0;
  std::uint64_t satisfyingPremises = 0;
  std::optional<SymbolMap<bool>> countervaluation;
  std::string outcome;

  static const json::Record& json_record();
};

inline constexpr std::size_t kMaxTableAtoms = 12;
inline constexpr std::size_t kMaxTableColumns = 256;

Result<TruthTable> truth_table(std::span<const syntax::Formula> premises, const std::optional<syntax::Formula>& goal,
                               std::span<const syntax::Symbol> signature, Budget& budget);

}  // namespace lumaro::logic::model
