/*
 * Gives the guide records their JSON field tables, their equality and the grading of a whole
 * guide. Each json_record returns one table, built on its first call and shared by later ones,
 * that ties members to their JSON keys. Equality is written by hand where a record directly holds
 * a free JSON value, since that member goes through json::equal; comparing two guides descends
 * through cases and steps to their cards. Grading looks only at the step statuses, not at cards or
 * diagnostics.
 */
#include "app/guides/resolved.hpp"

#include <algorithm>
#include <cstddef>

namespace lumaro::guides {
namespace {

using json::Presence;

}  // namespace

// A new member must be added here as well as to the field table, because this comparison is not
// defaulted and would silently ignore it.
bool MathCard::operator==(const MathCard& other) const {
  return label == other.label && latex == other.latex && text == other.text && status == other.status &&
         prerequisites == other.prerequisites && json::equal(evidence, other.evidence);
}

// Function-local statics are initialized once even when several threads make the first call, so
// the returned reference can be shared and stays valid for the rest of the run.
const json::Record& MathCard::json_record() {
  static const json::Field fields[] = {
      json::field<&MathCard::label>("label"),
      json::field<&MathCard::latex>("latex", Presence::NullWhenAbsent),
      json::field<&MathCard::text>("text", Presence::NullWhenAbsent),
      json::field<&MathCard::status>("status"),
      json::field<&MathCard::prerequisites>("prerequisites"),
      json::field<&MathCard::evidence>("evidence"),
  };
  static const json::Record record{"MathCard", fields, json::Unknown::Skip, false};
  return record;
}

bool GuideCase::operator==(const GuideCase& other) const {
  return id == other.id && label == other.label && json::equal(snapshot, other.snapshot) &&
         diagnostic == other.diagnostic;
}

const json::Record& GuideCase::json_record() {
  static const json::Field fields[] = {
      json::field<&GuideCase::id>("id"),
      json::field<&GuideCase::label>("label"),
      json::field<&GuideCase::snapshot>("snapshot"),
      json::field<&GuideCase::diagnostic>("diagnostic", Presence::NullWhenAbsent),
  };
  static const json::Record record{"GuideCase", fields, json::Unknown::Skip, false};
  return record;
}

// Equality for this record is defaulted in its declaration, so a new member needs a line only in
// this table.
const json::Record& GuideStep::json_record() {
  static const json::Field fields[] = {
      json::field<&GuideStep::id>("id"),
      json::field<&GuideStep::title>("title"),
      json::field<&GuideStep::explanation>("explanation"),
      json::field<&GuideStep::operation>("operation"),
      json::field<&GuideStep::lens>("lens"),
      json::field<&GuideStep::cards>("cards"),
      json::field<&GuideStep::status>("status"),
      json::field<&GuideStep::diagnostic>("diagnostic", Presence::NullWhenAbsent),
  };
  static const json::Record record{"GuideStep", fields, json::Unknown::Skip, false};
  return record;
}

// The definitions stand last, so the short-circuit skips walking that document when another member
// already differs.
bool ResolvedGuide::operator==(const ResolvedGuide& other) const {
  return profile == other.profile && checker_version == other.checker_version && title == other.title &&
         status == other.status && cases == other.cases && steps == other.steps &&
         json::equal(definitions, other.definitions);
}

const json::Record& ResolvedGuide::json_record() {
  static const json::Field fields[] = {
      json::field<&ResolvedGuide::profile>("profile"),
      json::field<&ResolvedGuide::checker_version>("checkerVersion"),
      json::field<&ResolvedGuide::title>("title"),
      json::field<&ResolvedGuide::status>("status"),
      json::field<&ResolvedGuide::cases>("cases"),
      json::field<&ResolvedGuide::steps>("steps"),
      json::field<&ResolvedGuide::definitions>("definitions"),
  };
  static const json::Record record{"ResolvedGuide", fields, json::Unknown::Skip, false};
  return record;
}

bool GuideAnchor::operator==(const GuideAnchor& other) const {
  return profile == other.profile && math_revision_id == other.math_revision_id &&
         source_origin == other.source_origin && source_revision_id == other.source_revision_id &&
         json::equal(snapshot, other.snapshot);
}

const json::Record& GuideAnchor::json_record() {
  static const json::Field fields[] = {
      json::field<&GuideAnchor::profile>("profile"),
      json::field<&GuideAnchor::math_revision_id>("mathRevisionId"),
      json::field<&GuideAnchor::source_origin>("sourceOrigin", Presence::NullWhenAbsent),
      json::field<&GuideAnchor::source_revision_id>("sourceRevisionId"),
      json::field<&GuideAnchor::snapshot>("snapshot"),
  };
  static const json::Record record{"GuideAnchor", fields, json::Unknown::Skip, false};
  return record;
}

// A "refuted" step is not settled, so a guide whose other steps all passed is then graded
// "partial".
bool settled(const GuideStep& step) { return step.status == "passed" || step.status == "explanation"; }

// Counts the settled steps and compares: "passed", "explanation" and "failed" give 2 of 3, hence
// "partial". The test for all comes before the test for none, so an empty list, where 0 equals 0,
// is "ready".
std::string_view grade(const std::vector<GuideStep>& steps) {
  const auto count = static_cast<std::size_t>(std::ranges::count_if(steps, settled));
  if (count == steps.size()) return kReady;
  if (count == 0) return kUnavailable;
  return kPartial;
}

}  // namespace lumaro::guides
