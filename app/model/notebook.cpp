/*
 * Defines the JSON form of the notebook header, its ink, and the source revisions and candidates
 * built on that ink. A Stroke nests one Surface and a list of Samples, and those three records are
 * strict about unknown keys; the others leave that setting at its default.
 */
#include "app/model/notebook.hpp"

#include "core/json/record.hpp"

namespace lumaro::model {

using json::field;
using json::Presence;

const json::Record& Notebook::json_record() {
  static const json::Field fields[] = {
      field<&Notebook::id>("id"),
      field<&Notebook::title>("title"),
      field<&Notebook::schema_version>("schemaVersion"),
      field<&Notebook::revision>("revision"),
      field<&Notebook::current_math_revision_id>("currentMathRevisionId", Presence::NullWhenAbsent),
      field<&Notebook::updated_at>("updatedAt"),
      field<&Notebook::notation>("notation"),
  };
  static const json::Record record{"Notebook", fields};
  return record;
}

// Ink records refuse keys they do not know: a stroke is compared with its kept
// text byte for byte, so an extra key must not slip through and vanish.
const json::Record& Surface::json_record() {
  // Width is also reached by the stored path "$.surface.width", so renaming a key here breaks that
  // query as well as the reading of kept strokes.
  static const json::Field fields[] = {field<&Surface::width>("width"), field<&Surface::height>("height")};
  static const json::Record record{"Surface", fields, json::Unknown::Refuse};
  return record;
}

const json::Record& Sample::json_record() {
  static const json::Field fields[] = {
      field<&Sample::x>("x"),
      field<&Sample::y>("y"),
      field<&Sample::elapsed_ms>("elapsedMs"),
      field<&Sample::pressure>("pressure"),
  };
  // Each record carries its own setting, so strictness on Stroke alone would not cover keys inside
  // a sample.
  static const json::Record record{"Sample", fields, json::Unknown::Refuse};
  return record;
}

const json::Record& Stroke::json_record() {
  static const json::Field fields[] = {
      field<&Stroke::id>("id"),
      field<&Stroke::surface>("surface"),
      field<&Stroke::pointer_type>("pointerType"),
      field<&Stroke::samples>("samples"),
  };
  static const json::Record record{"Stroke", fields, json::Unknown::Refuse};
  return record;
}

const json::Record& SourceRevision::json_record() {
  // Holds only stroke ids, so the ink itself has to be looked up in the Stroke records.
  static const json::Field fields[] = {
      field<&SourceRevision::id>("id"),
      field<&SourceRevision::parent_id>("parentId", Presence::NullWhenAbsent),
      field<&SourceRevision::active_stroke_ids>("activeStrokeIds"),
  };
  static const json::Record record{"SourceRevision", fields};
  return record;
}

const json::Record& Candidate::json_record() {
  // A failed candidate still has its latex and status keys; error is null when there is none.
  static const json::Field fields[] = {
      field<&Candidate::id>("id"),
      field<&Candidate::source_revision_id>("sourceRevisionId"),
      field<&Candidate::latex>("latex"),
      field<&Candidate::status>("status"),
      field<&Candidate::error>("error", Presence::NullWhenAbsent),
  };
  static const json::Record record{"Candidate", fields};
  return record;
}

}  // namespace lumaro::model
