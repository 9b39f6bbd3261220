// Two written lines read as one system of equations: their joined text, the
// system's solution, and whether one of the two lines holds every letter of
// both (two lines in the same letters can be a system; a line and a value of
// one of its letters cannot be told apart from one by letters alone).
//
// Pure: a text that does not read is no system (none) and holds no letters.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/notation/notation.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::service::marker {

// The readings of both lines in `row`, joined by " ∧ ".
std::string joined_system(std::string_view a, std::string_view b, const notation::Notation& row);

struct SystemSolution {
  enum class Kind { None, Infinite, One } kind = Kind::None;
  // With One: each of the two letters (by name, "x") and its value.
  std::map<std::string, rational::Rational> values;

  bool operator==(const SystemSolution&) const = default;
};

// The solution of two linear equations in two letters joined by "∧"; none for
// any other text, or when the solver gives up.
std::optional<SystemSolution> system_of(std::string_view text);

// The letters of one of the two texts are the letters of both.
bool one_holds_both(std::string_view a, std::string_view b);

}  // namespace lumaro::service::marker
