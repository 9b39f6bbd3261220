// The result record of the quadratic workbench and its parts.
//
// The workbench evaluates a polynomial in x, with a parameter c, at an exact c
// and reports what it found here. The notebook store keeps the compact text of a
// MathResult in its result cache and reads it back much later, so the keys, the
// key order of the text, and the rules on null against a left-out key are a
// stored format: results already written must keep reading.
//
// Writing: every optional member is written as null when absent, except
// dependsOnC, which is left out. Reading: keys in any order, unknown keys
// skipped whatever they hold (but a Rational refuses anything besides its two
// members), repeated keys refused, absent or null optional members read as
// none, and a Rational that fails the engine's check refuses the whole record
// with the engine's message.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/record.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro {

// The number set in which roots are sought; written "real" or "complex".
enum class Domain : std::uint8_t { Real, Complex };
std::span<const std::string_view> json_names(Domain);

// The exact coefficients of x², x and 1. Equal when a, b and constant are
// equal as exact values, compared in that order.
struct Coefficients {
  Rational a;
  Rational b;
  Rational constant;

  friend bool operator==(const Coefficients&, const Coefficients&) = default;
  static const json::Record& json_record();
};

struct ApproximateCoefficients {
  double a = 0.0;
  double b = 0.0;
  double constant = 0.0;

  static const json::Record& json_record();
};

struct Root {
  std::string exact;  // LaTeX
  double real = 0.0;
  double imaginary = 0.0;
  std::uint8_t multiplicity = 1;  // 2 for a double root

  static const json::Record& json_record();
};

struct Vertex {
  Rational x;
  Rational y;

  static const json::Record& json_record();
};

struct Forms {
  std::string expanded;
  std::optional<std::string> completed_square;
  std::optional<std::string> factored;

  static const json::Record& json_record();
};

struct IdentityCheck {
  std::string label;
  std::string left;
  std::string right;
  bool verified = false;

  static const json::Record& json_record();
};

struct MathResult {
  // Absent in results stored before the workbench recorded it.
  std::optional<bool> depends_on_c;
  std::string fragment;
  std::string expression;
  Rational parameter;
  Domain domain = Domain::Real;
  std::optional<std::uint8_t> degree;  // none for the zero polynomial
  Coefficients coefficients;
  ApproximateCoefficients approximate_coefficients;
  std::optional<Rational> discriminant;  // degree 2 only
  std::string root_set;                  // "empty", "finite" or "all"
  std::vector<Root> roots;
  std::optional<Vertex> vertex;  // degree 2 only
  Forms forms;
  std::vector<IdentityCheck> checks;  // the expanded form's check first

  static const json::Record& json_record();
};

}  // namespace lumaro
