/*
 * Defines the JSON form of expression revisions, evaluations, previews and reviews of typed input.
 * Previews and reviews nest an Evaluation and a MathResult, and a review also holds a list of
 * ReviewedStatement, a tagged union whose kind selects one of the three records in reviewed.
 */
#include "app/model/math.hpp"

#include "core/json/record.hpp"

namespace lumaro::model {

using json::field;
using json::Presence;

const json::Record& MathRevision::json_record() {
  // The two links, parentId and candidateId, are kept as null when empty, while the other optional
  // members are left out. A revision without a parent, candidate or typed input therefore has
  // "parentId":null and "candidateId":null but no acceptedInput key.
  static const json::Field fields[] = {
      field<&MathRevision::id>("id"),
      field<&MathRevision::parent_id>("parentId", Presence::NullWhenAbsent),
      field<&MathRevision::candidate_id>("candidateId", Presence::NullWhenAbsent),
      field<&MathRevision::expression>("expression"),
      field<&MathRevision::accepted_input>("acceptedInput", Presence::OmitWhenAbsent),
      field<&MathRevision::input_profile>("inputProfile", Presence::OmitWhenAbsent),
      field<&MathRevision::evaluation_argument>("evaluationArgument", Presence::OmitWhenAbsent),
      field<&MathRevision::parameter>("parameter"),
      field<&MathRevision::domain>("domain"),
      field<&MathRevision::reason>("reason"),
      field<&MathRevision::created_at>("createdAt", Presence::OmitWhenAbsent),
  };
  static const json::Record record{"MathRevision", fields};
  return record;
}

const json::Record& Evaluation::json_record() {
  static const json::Field fields[] = {field<&Evaluation::argument>("argument"), field<&Evaluation::value>("value")};
  static const json::Record record{"Evaluation", fields};
  return record;
}

const json::Record& MathPreview::json_record() {
  static const json::Field fields[] = {
      field<&MathPreview::math_revision_id>("mathRevisionId"),
      field<&MathPreview::result>("result"),
      field<&MathPreview::evaluation>("evaluation", Presence::NullWhenAbsent),
  };
  static const json::Record record{"MathPreview", fields};
  return record;
}

const json::Record& reviewed::Polynomial::json_record() {
  static const json::Field fields[] = {field<&Polynomial::text>("text"), field<&Polynomial::expression>("expression")};
  static const json::Record record{"ReviewedStatement::Polynomial", fields};
  return record;
}

const json::Record& reviewed::Parameter::json_record() {
  static const json::Field fields[] = {field<&Parameter::text>("text"), field<&Parameter::name>("name"),
                                       field<&Parameter::value>("value")};
  static const json::Record record{"ReviewedStatement::Parameter", fields};
  return record;
}

const json::Record& reviewed::Evaluation::json_record() {
  // Inside this member function, Evaluation means reviewed::Evaluation, with text, variable and
  // value, and not the model's Evaluation with argument and value. The prefixed record name keeps
  // the two apart as well.
  static const json::Field fields[] = {field<&Evaluation::text>("text"), field<&Evaluation::variable>("variable"),
                                       field<&Evaluation::value>("value")};
  static const json::Record record{"ReviewedStatement::Evaluation", fields};
  return record;
}

const json::Variant& ReviewedStatement::json_variant() {
  // Entries must follow the order of the std::variant: Polynomial 0, Parameter 1, Evaluation 2.
  // Swapping two would pair a kind with the fields of another. Calling json_record here builds
  // each record before its address is taken, so no start-up order between statics is involved.
  static const json::Alternative alternatives[] = {
      {"polynomial", &reviewed::Polynomial::json_record()},
      {"parameter", &reviewed::Parameter::json_record()},
      {"evaluation", &reviewed::Evaluation::json_record()},
  };
  static const json::Variant variant = json::variant_of<ReviewedStatement>("ReviewedStatement", alternatives);
  return variant;
}

const json::Record& ReviewExpression::json_record() {
  // The three optional members are written as null, so the page finds all seven keys even when a
  // review proposes no parameter and no argument.
  static const json::Field fields[] = {
      field<&ReviewExpression::expression>("expression"),
      field<&ReviewExpression::proposed_parameter>("proposedParameter", Presence::NullWhenAbsent),
      field<&ReviewExpression::input_profile>("inputProfile"),
      field<&ReviewExpression::statements>("statements"),
      field<&ReviewExpression::proposed_evaluation_argument>("proposedEvaluationArgument", Presence::NullWhenAbsent),
      field<&ReviewExpression::evaluation>("evaluation", Presence::NullWhenAbsent),
      field<&ReviewExpression::result>("result"),
  };
  static const json::Record record{"ReviewExpression", fields};
  return record;
}

}  // namespace lumaro::model
