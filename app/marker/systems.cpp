/*
 * Reads equations as text to join two into one system, solve a system, and compare the letters two
 * texts use. Nothing is kept between calls.
 */
#include "app/marker/systems.hpp"

#include <set>
#include <variant>

#include "core/budget/budget.hpp"
#include "core/interpret/interpret.hpp"
#include "core/lines/lines.hpp"
#include "core/reading/reading.hpp"

namespace lumaro::service::marker {
namespace {

namespace lines = algebra::lines;

std::set<std::string> letters_of(std::string_view text) {
  // Text that cannot be interpreted gives an empty set, the same as text without letters.
  std::set<std::string> letters;
  if (const core::Result<scalar::Interpretation> read = scalar::interpret(text, "s"))
    for (const scalar::Symbol& symbol : read->symbols) letters.insert(symbol.name);
  return letters;
}

}  // namespace

std::string joined_system(std::string_view a, std::string_view b, const notation::Notation& row) {
  return marking::reading::reading_in(a, row) + " \u2227 " + marking::reading::reading_in(b, row);
}

// None means the text could not be read or solved, which differs from Kind::None, a system without
// solutions. For x + y = 5 ∧ x - y = 1 the kind is One, with x = 3 and y = 2 stored by name.
std::optional<SystemSolution> system_of(std::string_view text) {
  const core::Result<scalar::Interpretation> read = scalar::interpret(text, "s");
  if (!read) return std::nullopt;
  algebra::Budget budget = algebra::Budget::default_();
  const core::Result<lines::System> solved = lines::system_solution(read->item, budget);
  if (!solved) return std::nullopt;
  if (std::holds_alternative<lines::System::Empty>(*solved)) return SystemSolution{SystemSolution::Kind::None, {}};
  if (std::holds_alternative<lines::System::Many>(*solved)) return SystemSolution{SystemSolution::Kind::Infinite, {}};
  if (const auto* one = std::get_if<lines::System::One>(&*solved)) {
    SystemSolution solution{SystemSolution::Kind::One, {}};
    for (const auto& [id, value] : one->values) solution.values.emplace(scalar::name(id), value);
    return solution;
  }
  return std::nullopt;
}

bool one_holds_both(std::string_view a, std::string_view b) {
  const std::set<std::string> first = letters_of(a);
  const std::set<std::string> second = letters_of(b);
  std::set<std::string> both = first;
  both.insert(second.begin(), second.end());
  // The union equals one side only when that side contains the other: {x, y} with {x} holds, {x}
  // with {y} does not.
  return both == first || both == second;
}

}  // namespace lumaro::service::marker
