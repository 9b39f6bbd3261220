// Helpers of the formula-checking tests: sequences and candidates read from
// written notation.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/sequences/parsing.hpp"
#include "core/sequences/poly.hpp"
#include "tests/core/sequences/support.hpp"

namespace lumaro::sequences::testing {

// Text that does not parse records a nonfatal failure and yields a default-constructed definition,
// so the calling test runs on with that. The sequence name is fixed to a and the index to n.
inline parsing::ParsedDefinition written(std::string_view text, std::string_view kind, std::int64_t first = 0,
                                         std::optional<std::int64_t> last = std::nullopt) {
  auto parsed = parsing::parse_definition(text, "a", "n", first, last, kind);
  EXPECT_TRUE(parsed.has_value()) << text << ": " << (parsed ? "" : parsed.error().message);
  return parsed.value_or(parsing::ParsedDefinition{});
}

// A work meter over a budget of its own.
struct Meter {
  // Members are initialised in the order they are declared, so budget has to stay above work,
  // which is built from it.
  algebra::Budget budget = algebra::Budget::default_();
  Work work{budget};
};

inline checking::Poly pvar(int i) { return checking::Poly::var(i); }
inline checking::Poly pconst(long p, long d = 1) { return checking::Poly::constant(q(p, d)); }

// As with written(), a refused text marks the test as failed and gives a default expression
// instead of stopping.
inline Expr formula(std::string_view text, std::string_view variable = "n") {
  auto e = parsing::parse_expression(text, variable, "a");
  EXPECT_TRUE(e.has_value()) << text << ": " << (e ? "" : e.error().message);
  return e.value_or(Expr());
}

}  // namespace lumaro::sequences::testing
