// Declared functions and domains from typed notation, for the analysis tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "core/budget/budget.hpp"
#include "core/functions/declared.hpp"
#include "core/functions/latex.hpp"
#include "core/functions/parser.hpp"

namespace lumaro::functions::testing {

inline expression::Expr typed_expr(std::string_view text) {
  auto got = parser::parse(text);
  EXPECT_TRUE(got) << text << ": " << (got ? "" : got.error().message);
  return got ? std::move(*got) : expression::Expr::zero();
}

inline domain::RealDomain typed_set(std::string_view text) {
  auto budget = algebra::Budget::default_();
  auto got = domain::RealDomain::parse(text, budget);
  EXPECT_TRUE(got) << text << ": " << (got ? "" : got.error().message);
  return got ? std::move(*got) : domain::RealDomain{};
}

// f(x) = body on the domain, with the codomain; both domains in the typed
// syntax.
inline FunctionSpec declared(std::string_view body, std::string_view domain = "R", std::string_view codomain = "R",
                             std::string name = "f") {
  FunctionSpec f;
  f.name = std::move(name);
  f.argument = "x";
  f.body = typed_expr(body);
  f.domain = typed_set(domain);
  f.codomain = typed_set(codomain);
  return f;
}

inline std::string failure(const MathError& e) { return std::string(e.code) + ": " + e.message; }

}  // namespace lumaro::functions::testing
