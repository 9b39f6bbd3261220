// The notebook's own mathematics: accepted revisions of its polynomial
// expression, their evaluation, previews and the review of typed input.
//
// Revisions and evaluations are stored as compact text (tables "mathematics" and
// "math_results") and read back; previews and reviews are only answered to the
// page. A revision is immutable: a change is a new revision whose parent is the
// old one.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/workbench/math_result.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::model {

struct MathRevision {
  std::string id;
  std::optional<std::string> parent_id;
  std::optional<std::string> candidate_id;
  std::string expression;  // "polynomial-v1" notation
  std::optional<std::string> accepted_input;
  std::optional<std::string> input_profile;
  std::optional<Rational> evaluation_argument;
  Rational parameter;
  Domain domain = Domain::Real;
  // "accept_expression", "restore_revision", "set_parameter", "set_domain" or
  // "set_evaluation_argument".
  std::string reason;
  std::optional<std::string> created_at;  // filled by the store when it writes the revision

  bool operator==(const MathRevision&) const = default;
  static const json::Record& json_record();
};

struct Evaluation {
  Rational argument;
  Rational value;

  bool operator==(const Evaluation&) const = default;
  static const json::Record& json_record();
};

struct MathPreview {
  std::string math_revision_id;
  MathResult result;
  std::optional<Evaluation> evaluation;

  static const json::Record& json_record();
};

namespace reviewed {
struct Polynomial {
  std::string text;
  std::string expression;
  bool operator==(const Polynomial&) const = default;
  static const json::Record& json_record();
};
struct Parameter {
  std::string text;
  std::string name;
  Rational value;
  bool operator==(const Parameter&) const = default;
  static const json::Record& json_record();
};
struct Evaluation {
  std::string text;
  std::string variable;
  Rational value;
  bool operator==(const Evaluation&) const = default;
  static const json::Record& json_record();
};
}  // namespace reviewed

// One statement of reviewed input, tagged by "kind".
struct ReviewedStatement : std::variant<reviewed::Polynomial, reviewed::Parameter, reviewed::Evaluation> {
  using Base = std::variant<reviewed::Polynomial, reviewed::Parameter, reviewed::Evaluation>;
  using Base::Base;
  static const json::Variant& json_variant();
};

struct ReviewExpression {
  std::string expression;
  std::optional<Rational> proposed_parameter;
  std::string input_profile;  // "polynomial-notebook-v2" from the typed-input review
  std::vector<ReviewedStatement> statements;
  std::optional<Rational> proposed_evaluation_argument;
  std::optional<Evaluation> evaluation;
  MathResult result;

  static const json::Record& json_record();
};

}  // namespace lumaro::model
