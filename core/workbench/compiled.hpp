// The quadratic workbench: a polynomial-v1 text compiled once and evaluated
// into its result record.
//
// A learner's p(x) may hold the parameter c. compile_expression reads the text
// once; every evaluation then builds the MathResult (coefficients, degree,
// roots, vertex, forms and identity checks) at an exact value of c in the real
// or complex domain.
//
// Work: one unsigned 64-bit counter, limit 16,384 units, carries the whole of
// one evaluation, the parse included. A compiled value remembers what its parse
// cost and every evaluation of it starts again from there, so evaluating twice
// costs the same both times and nothing accumulates across calls.
// evaluate_using_budget instead lets the caller's counter carry everything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/failures/math_error.hpp"
#include "core/workbench/math_result.hpp"
#include "core/parser/polynomial.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro {

inline constexpr std::string_view kPolynomialFragment = "polynomial-v1";

struct CompiledPolynomial {
  std::string source;             // the text exactly as given, not the normalised form
  parser::Polynomial polynomial;  // x² and c¹ at most, no zero coefficient
  std::uint64_t work = 0;         // what the parse cost

  // The result record at c in `domain`, from a fresh counter at `work`.
  core::Result<MathResult> evaluate(const Rational& c, Domain domain) const;
  // a, b and constant at c, from a fresh counter at `work`.
  core::Result<Coefficients> coefficients_at(const Rational& c) const;
};

// Reads `source` under a fresh counter.
core::Result<CompiledPolynomial> compile_expression(std::string_view source);

// Compiles and evaluates; the parse and the evaluation share one fresh counter.
core::Result<MathResult> evaluate(std::string_view source, const Rational& c, Domain domain);

// Compiles and evaluates on the caller's counter, which keeps every charge
// made, also when a later step fails.
core::Result<MathResult> evaluate_using_budget(std::string_view source, const Rational& c, Domain domain,
                                               std::uint64_t& work);

// a·x² + b·x + constant by Horner's rule, exactly; charges nothing.
core::Result<Rational> evaluate_at(const Rational& a, const Rational& b, const Rational& constant, const Rational& x);

// Builds the result record of a compiled polynomial at c; charges 8 units,
// the coefficients, the reading back of generated forms and, for degree two,
// the quadratic's forms. No partly built record is ever returned.
core::Result<MathResult> evaluate_compiled_budget(const CompiledPolynomial& compiled, const Rational& c,
                                                  Domain domain, std::uint64_t& work);

}  // namespace lumaro
