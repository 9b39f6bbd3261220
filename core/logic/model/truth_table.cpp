/*
 * Builds a truth table in three passes that share one list of distinct sub-formulas. The first
 * pass validates the premises and then the goal, gathers their columns and letters, and applies
 * the size limits. The second evaluates each column in each row through a one-object
 * interpretation whose predicates are rewritten per row, counting the rows that satisfy the
 * premises and keeping the first that refutes the goal. The last pass prints the labels and packs
 * the bits. Column indexes tie the passes together, so columns may only be appended, never
 * reordered.
 */
#include "core/logic/model/truth_table.hpp"

#include <set>
#include <type_traits>
#include <variant>

#include "core/logic/model/evaluate.hpp"
#include "core/logic/syntax/alpha.hpp"
#include "core/logic/syntax/display.hpp"
#include "core/logic/syntax/validate.hpp"

namespace lumaro::logic::model {
namespace {

using syntax::Formula;

using Atoms = std::set<std::string, std::less<>>;

// Collects the columns of `formula` in post-order and answers its own column.
Result<std::size_t> collect(const Formula& formula, std::vector<Formula>& columns, Atoms& atoms) {
  // Children are collected before their parent is appended, which gives the post-order; the
  // indexes they return are not needed here, only their errors.
  Status inner = std::visit(
      [&](const auto& node) -> Status {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, Formula::Predicate>) {
          // A predicate with arguments leaves this branch without returning and reaches the
          // failure below, as do equality and the quantifiers.
          if (node.arguments.empty()) {
            atoms.insert(node.symbolId);
            return {};
          }
        } else if constexpr (std::is_same_v<Node, Formula::Truth> || std::is_same_v<Node, Formula::Falsity>) {
          return {};
        } else if constexpr (std::is_same_v<Node, Formula::Not>) {
          auto body = collect(*node.body, columns, atoms);
          if (!body) return std::unexpected(std::move(body.error()));
          return {};
        } else if constexpr (std::is_same_v<Node, Formula::And> || std::is_same_v<Node, Formula::Or> ||
                             std::is_same_v<Node, Formula::Implies> || std::is_same_v<Node, Formula::Iff>) {
          auto left = collect(*node.left, columns, atoms);
          if (!left) return std::unexpected(std::move(left.error()));
          auto right = collect(*node.right, columns, atoms);
          if (!right) return std::unexpected(std::move(right.error()));
          return {};
        }
        return fail("operation_unavailable", "Truth tables require propositional formulas with zero-arity predicates.");
      },
      static_cast<const Formula::Base&>(formula));
  if (!inner) return std::unexpected(std::move(inner.error()));
  // An equal column keeps its earliest index. For the premise P → Q the columns are P, Q, P → Q
  // and the index is 2; a goal Q then adds nothing and answers 1.
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (syntax::alpha_eq(columns[i], formula)) return i;
  columns.push_back(formula);
  return columns.size() - 1;
}

// Four rows to a digit, row 4j + t as bit 2^t of digit j; at least one digit.
std::string hex(const std::vector<bool>& rows) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Row counts are powers of two, so only 1 and 2 rows fall short of a digit; from 4 rows on the
  // division is exact. With two atoms, P ∧ Q is true in row 3 alone and gives "8".
  std::vector<unsigned> nibbles(rows.size() <= 4 ? 1 : rows.size() / 4, 0);
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (rows[r]) nibbles[r / 4] |= 1U << (r % 4);
  std::string out;
  for (unsigned n : nibbles) out.push_back(kDigits[n]);
  return out;
}

}  // namespace

const json::Record& TruthColumn::json_record() {
  static const json::Field fields[] = {json::field<&TruthColumn::label>("label"),
                                       json::field<&TruthColumn::bits>("bits")};
  static const json::Record record{"TruthColumn", fields, json::Unknown::Refuse, /*positional=*/false};
  return record;
}

const json::Record& TruthTable::json_record() {
  using json::Presence;
  static const json::Field fields[] = {
      json::field<&TruthTable::kind>("kind"),
      json::field<&TruthTable::atoms>("atoms"),
      json::field<&TruthTable::columns>("columns"),
      json::field<&TruthTable::premiseColumns>("premiseColumns"),
      json::field<&TruthTable::goalColumn>("goalColumn", Presence::NullWhenAbsent),
      json::field<&TruthTable::assignmentCount>("assignmentCount"),
      json::field<&TruthTable::satisfyingPremises>("satisfyingPremises"),
      json::field<&TruthTable::countervaluation>("countervaluation", Presence::NullWhenAbsent),
      json::field<&TruthTable::outcome>("outcome"),
  };
  static const json::Record record{"TruthTable", fields, json::Unknown::Refuse, /*positional=*/false};
  return record;
}

Result<TruthTable> truth_table(std::span<const Formula> premises, const std::optional<Formula>& goal,
                               std::span<const syntax::Symbol> signature, Budget& budget) {
  TruthTable table;
  std::vector<Formula> columns;
  Atoms atom_set;
  const syntax::ParameterIds none;
  // Validation comes before collection, so collect only walks formulas accepted against this
  // signature with no parameters.
  const auto add = [&](const Formula& f) -> Result<std::size_t> {
    if (auto st = syntax::validate_formula(f, signature, none); !st) return std::unexpected(std::move(st.error()));
    return collect(f, columns, atom_set);
  };
  for (const Formula& premise : premises) {
    auto index = add(premise);
    if (!index) return std::unexpected(std::move(index.error()));
    table.premiseColumns.push_back(*index);
  }
  if (goal) {
    auto index = add(*goal);
    if (!index) return std::unexpected(std::move(index.error()));
    table.goalColumn = *index;
  }
  // Checked before any row is built: at the limits there are 4096 rows of 256 columns, or
  // 1,048,576 evaluations.
  if (atom_set.size() > kMaxTableAtoms || columns.size() > kMaxTableColumns)
    return fail("logic_limit", "Truth tables admit at most 12 atoms and 256 distinct columns.");
  // The set is sorted by id, so walking the signature is what puts the atoms in signature order.
  for (const syntax::Symbol& s : signature)
    if (atom_set.contains(s.id)) table.atoms.push_back(s.id);
  const std::size_t m = table.atoms.size();
  const std::uint64_t rows = std::uint64_t{1} << m;

  Interpretation row;
  row.domain = {"0"};
  for (const std::string& atom : table.atoms) row.predicates[atom] = {};
  std::vector<std::vector<bool>> bits(columns.size(), std::vector<bool>(rows, false));
  std::vector<bool> value(columns.size(), false);
  for (std::uint64_t r = 0; r < rows; ++r) {
    for (std::size_t i = 0; i < m; ++i) {
      // With two atoms, row 1 shifts by 1 for the first atom and by 0 for the second, making the
      // first false and the second true.
      const bool on = ((r >> (m - 1 - i)) & 1U) != 0;
      // A zero-arity predicate is true when its extension holds the empty tuple and false when it
      // holds nothing.
      row.predicates[table.atoms[i]] = on ? std::vector<Tuple>{Tuple{}} : std::vector<Tuple>{};
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
      Assignment assignment;
      // Each column is evaluated from its whole formula, not from the values of its sub-formulas'
      // columns, so the budget pays again for shared parts.
      auto v = eval(columns[c], row, assignment, budget);
      if (!v) return std::unexpected(std::move(v.error()));
      value[c] = *v;
      bits[c][r] = *v;
    }
    // Without premises this stays true, so each row counts as satisfying and the goal is tested in
    // all of them.
    bool all = true;
    for (std::uint64_t p : table.premiseColumns) all = all && value[p];
    if (!all) continue;
    ++table.satisfyingPremises;
    // Only the first refuting row is stored, but the loop runs on because the bits and the count
    // need the remaining rows.
    if (table.goalColumn && !table.countervaluation && !value[*table.goalColumn]) {
      SymbolMap<bool> valuation;
      for (std::size_t i = 0; i < m; ++i) valuation[table.atoms[i]] = ((r >> (m - 1 - i)) & 1U) != 0;
      table.countervaluation = std::move(valuation);
    }
  }
  const syntax::ParameterDisplay no_parameters;
  for (std::size_t c = 0; c < columns.size(); ++c)
    table.columns.push_back(TruthColumn{syntax::display(columns[c], signature, no_parameters), hex(bits[c])});
  table.assignmentCount = rows;
  table.outcome = !goal ? "evaluated" : table.countervaluation ? "refuted" : "established";
  return table;
}

}  // namespace lumaro::logic::model
