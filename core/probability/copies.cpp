// Grouped and conditioned copies of a model, built in one pass over the
// source's outcomes into at most 256 rows.
#include "core/probability/copies.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/counting/counts.hpp"
#include "core/counting/resolve.hpp"
#include "core/counting/traversal.hpp"
#include "core/probability/engine.hpp"
#include "core/probability/operations.hpp"
#include "core/scalar/text.hpp"
#include "core/support/result.hpp"

namespace lumaro::probability::copies {
namespace {

constexpr std::size_t kMaxRows = 256;
constexpr std::size_t kNameChars = 45;

std::unexpected<MathError> refuse(std::string_view message) { return std::unexpected(invalid(message)); }

// One outcome of the copy.
struct Row {
  json::Value outcome;
  Rational probability;
  // Set by the first source outcome that falls into the row. Its events and values become the ones
  // that later outcomes are compared with.
  bool visited = false;
  std::vector<bool> events;
  std::vector<Rational> values;
};

// The cut is made on decoded characters, so it cannot split a UTF-8 sequence. The rule is added
// after the cut: a long name with "conditioned" ends at 45 + 3 + 11 = 59 characters.
std::string copy_name(std::string_view name, std::string_view rule) {
  std::u32string chars = scalar::text::decode(name);
  if (chars.size() > kNameChars) chars.resize(kNameChars);
  return scalar::text::encode(chars) + " \u00b7 " + std::string(rule);
}

}  // namespace

// Works in three stages: it prepares the rows, runs once over the source's outcomes to fill them,
// and then writes a new specification whose law and variable tables name inputs held in a separate
// set of values. A grouped copy knows its rows before the pass, whereas a conditioned one adds a
// row for each retained outcome. What cannot be stated per row is left out and listed by name.
core::Result<json::Value> copy_model(const model::Specification& specification, const InputValues& values,
                                     std::string_view rule, const json::Value& given, std::string_view prefix,
                                     algebra::Budget& budget) {
  const engine::Engine engine = LUMARO_TRY(engine::Engine::new_(specification, values, budget));
  const model::EventExpr condition =
      LUMARO_TRY(operations::event_arg(engine, json::Value{{"given", given}}, "given"));
  const Rational condition_mass = LUMARO_TRY(engine.event_mass(condition, budget));
  // Each retained mass is divided by this one during the pass, so zero has to be refused first.
  if (condition_mass.is_zero())
    return std::unexpected(MathError{"undefined_conditioning", "A conditional model needs positive retained mass."});

  const bool grouped = rule == "grouped";
  std::vector<Row> rows;
  std::map<std::string, std::size_t, std::less<>> by_key;
  std::optional<counting::Specification> unordered;
  if (grouped) {
    const auto* counted = std::get_if<model::Space::Counting>(&specification.space);
    if (counted == nullptr) return refuse("Choose an ordered Counting draw.");
    const auto* root = std::get_if<counting::Choice::Draw>(&counted->specification.root);
    if (root == nullptr) return refuse("Choose an unconstrained ordered draw.");
    if (root->order != "ordered") return refuse("This model is already unordered.");
    // Only the clone is switched to unordered; the source specification stays as it is, and the
    // engine goes on listing ordered outcomes.
    unordered = counted->specification.clone();
    std::get<counting::Choice::Draw>(unordered->root).order = "unordered";
    const counting::Resolved resolved = LUMARO_TRY(counting::resolve(*unordered, values));
    const counting::BigUint count = LUMARO_TRY(counting::exact_count(resolved, counting::counting_ceiling(), budget));
    // The count is tested before any outcome is produced, so the loop below makes at most 256
    // rows.
    if (count > kMaxRows) return std::unexpected(MathError{"copy_limit", "Keep a grouped model with at most 256 outcomes."});
    for (counting::BigUint rank = 0; rank < count; ++rank) {
      auto outcome = LUMARO_TRY(counting::traversal::unrank(resolved, rank, budget));
      if (!outcome) return refuse("Missing canonical outcome.");
      // The key leads from an outcome to its row number. It is taken before the push, when
      // rows.size() is the index the row is about to get.
      by_key.emplace(key(*outcome), rows.size());
      rows.push_back(Row{std::move(*outcome), Rational(), false, {}, {}});
    }
  } else if (rule != "conditioned") {
    return refuse("Choose grouped or conditioned model.");
  }

  for (const model::Variable& variable : specification.variables)
    LUMARO_CHECK(engine.validate_variable(variable.definition, budget));

  const std::size_t event_count = specification.events.size();
  const std::size_t variable_count = specification.variables.size();
  // Everything starts as carried, and one disagreement inside a row is enough to clear a flag for
  // good.
  std::vector<bool> carried_events(event_count, true), carried_variables(variable_count, true);
  json::Value atoms = json::Value::array();
  LUMARO_CHECK(engine.each(budget, [&](const json::Value& outcome, const Rational& mass) -> core::Result<void> {
    const bool in = LUMARO_TRY(engine.event(condition, outcome, budget));
    Row* row = nullptr;
    if (grouped) {
      const counting::Resolved* resolved = engine.resolved();
      if (resolved == nullptr || resolved->kind != counting::Resolved::Kind::Primitive)
        return refuse("Choose a primitive draw.");
      counting::Outcome positions = LUMARO_TRY(counting::traversal::decode(resolved->primitive, outcome));
      // Sorting brings the orders of one draw to the same positions: (2, 0) and (0, 2) both become
      // (0, 2), so their masses meet in one row.
      std::sort(positions.begin(), positions.end());
      const auto found = by_key.find(key(counting::traversal::encode(resolved->primitive, positions)));
      if (found == by_key.end()) return refuse("Choose a primitive draw.");
      row = &rows[found->second];
    } else {
      // Outcomes outside the condition leave no row, so the atoms are numbered without gaps.
      if (!in) return {};
      if (rows.size() >= kMaxRows)
        return std::unexpected(MathError{"copy_limit", "Keep a conditioned model with at most 256 retained outcomes."});
      // The number is the index of the row about to be added. The member list of the new space
      // rebuilds the same ids from the row index further down, so the two spellings must stay
      // alike.
      json::Value atom{{"id", std::string(prefix) + "-atom-" + std::to_string(rows.size())}, {"kind", "atom"}};
      atoms.push_back(json::Value{{"original", outcome}, {"outcome", atom}});
      rows.push_back(Row{std::move(atom), Rational(), false, {}, {}});
      // The pointer is used only within this call, because the next push may move the rows.
      row = &rows.back();
    }
    // With a condition of mass 1/2, two outcomes of mass 1/6 in one row add 1/3 each and give it
    // 2/3. A grouped outcome outside the condition adds nothing, yet still takes part in the
    // comparison below.
    if (in) row->probability = LUMARO_TRY(row->probability.add(LUMARO_TRY(mass.div(condition_mass))));
    std::vector<bool> holds;
    holds.reserve(event_count);
    for (const model::Event& event : specification.events)
      holds.push_back(LUMARO_TRY(engine.event(event.expression, outcome, budget)));
    std::vector<Rational> takes;
    takes.reserve(variable_count);
    for (const model::Variable& variable : specification.variables)
      takes.push_back(LUMARO_TRY(engine.variable(variable.definition, outcome, budget)));
    // In a conditioned copy the row is new each time, so the pass returns here and no event or
    // variable is omitted.
    if (!row->visited) {
      row->visited = true;
      row->events = std::move(holds);
      row->values = std::move(takes);
      return {};
    }
    // An event such as "the first item is red" holds for (red, blue) but not for (blue, red). The
    // grouped row cannot answer it, so it is dropped, while one that ignores the order is kept.
    for (std::size_t e = 0; e < event_count; ++e)
      if (row->events[e] != holds[e]) carried_events[e] = false;
    for (std::size_t v = 0; v < variable_count; ++v)
      if (row->values[v] != takes[v]) carried_variables[v] = false;
    return {};
  }));

  // The new model, and the input values it reads.
  model::Specification copy;
  copy.kind = specification.kind;
  copy.name = copy_name(specification.name, rule);
  copy.experiment = specification.experiment;
  if (grouped) {
    // The counting space is carried over along with the parameters of the source. A conditioned
    // copy lists plain atoms instead.
    copy.parameters = specification.parameters;
    copy.space = model::Space::Counting{std::move(*unordered)};
  } else {
    std::vector<counting::Member> members;
    for (std::size_t n = 0; n < rows.size(); ++n)
      members.push_back(counting::Member{std::string(prefix) + "-atom-" + std::to_string(n),
                                         "Retained outcome " + std::to_string(n + 1)});
    copy.space = model::Space::Atoms{std::move(members)};
  }
  // Starts from all the source's values, because a grouped space may still read some of them;
  // those left unread are removed at the end.
  json::Value new_values = values.is_object() ? values : json::Value::object();
  std::vector<model::Entry> law;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The law stores the name of an input and the probability goes into the values under that
    // name, replacing anything already stored there.
    const std::string input = std::string(prefix) + "-weight-" + std::to_string(i);
    law.push_back(model::Entry{rows[i].outcome, input});
    new_values[input] = cell(rows[i].probability);
  }
  copy.law = model::Law::Probabilities{std::move(law)};
  json::Value omitted_events = json::Value::array(), omitted_variables = json::Value::array();
  for (std::size_t e = 0; e < event_count; ++e) {
    const model::Event& source = specification.events[e];
    if (!carried_events[e]) {
      omitted_events.push_back(source.name);
      continue;
    }
    // The event is rewritten as the list of rows where it held, so the copy no longer depends on
    // the source's expression. An event that held nowhere keeps an empty list.
    model::EventExpr::Outcomes keys;
    for (const Row& row : rows)
      if (row.events[e]) keys.keys.push_back(row.outcome);
    copy.events.push_back(model::Event{source.id, source.name, std::move(keys)});
  }
  for (std::size_t v = 0; v < variable_count; ++v) {
    const model::Variable& source = specification.variables[v];
    if (!carried_variables[v]) {
      omitted_variables.push_back(source.name);
      continue;
    }
    model::VariableExpr::ValueTable table;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // The name uses the variable's index in the source. If variable 0 is omitted, the inputs of
      // variable 1 still begin with "-value-1-" after the prefix.
      const std::string input = std::string(prefix) + "-value-" + std::to_string(v) + "-" + std::to_string(i);
      table.entries.push_back(model::Entry{rows[i].outcome, input});
      new_values[input] = cell(rows[i].values[v]);
    }
    copy.variables.push_back(model::Variable{source.id, source.name, std::move(table)});
  }
  LUMARO_CHECK(copy.validate());
  // The inputs are collected once the copy is complete, so the new weights and values are among
  // them and survive the removal below.
  const std::set<std::string> inputs = copy.input_ids();
  // erase answers the following position, so the loop steps forward itself only when it keeps an
  // entry.
  for (auto it = new_values.begin(); it != new_values.end();) {
    if (inputs.count(it.key()) == 0)
      it = new_values.erase(it);
    else
      ++it;
  }
  // The atoms pair each retained outcome with its new atom. For a grouped copy the list is empty,
  // since its rows are outcomes of the unordered draw rather than atoms.
  return json::Value{{"mapping", {{"atoms", std::move(atoms)}, {"given", model::to_value(condition)}, {"rule", rule}}},
                     {"omittedEvents", std::move(omitted_events)},
                     {"omittedVariables", std::move(omitted_variables)},
                     {"specification", model::to_value(copy)},
                     {"values", std::move(new_values)}};
}

}  // namespace lumaro::probability::copies
