/*
 * Maps a working step to and from its stored text and its value form, and compares steps. One
 * field table, built on first use, drives both directions, so reading and writing cannot disagree
 * on names or order. Text is first parsed with a rule that picks out the step's own objects, and
 * the resulting value is then read through the table.
 */
#include "app/foundation/step.hpp"

#include "app/foundation/kept_values.hpp"
#include "app/foundation/record_text.hpp"
#include "core/json/record.hpp"

namespace lumaro::foundation {
namespace {

// The step's own objects: the step and each premise.
bool own_object(std::span<const PathStep> path) {
  // The empty path is the step itself; a path such as premises, then index 0, is a premise.
  // Objects deeper down or inside the topic parts do not match. The 9 agrees with the place of
  // "premises" in the field table, counted from 0, so a field put ahead of it shifts that number.
  if (path.empty()) return true;
  return path.size() == 2 && path[1].is_index && path[0].names("premises", 9);
}

}  // namespace

const json::Record& Step::json_record() {
  using json::Presence;
  // The order is part of the stored form: it sets the key order in written text and the places in
  // the positional form, so moving a field changes how positional texts are read.
  static const json::Field fields[] = {
      json::field<&Step::data>("data", Presence::OmitWhenAbsent),
      json::field<&Step::probability>("probability", Presence::OmitWhenAbsent),
      json::field<&Step::counting>("counting", Presence::OmitWhenAbsent),
      json::field<&Step::integer>("integer", Presence::OmitWhenAbsent),
      json::field<&Step::sequence>("sequence", Presence::OmitWhenAbsent),
      json::field<&Step::algebra>("algebra", Presence::OmitWhenAbsent),
      json::field<&Step::logic>("logic", Presence::OmitWhenAbsent),
      json::field<&Step::id>("id"),
      json::field<&Step::notebook_id>("notebookId"),
      json::field<&Step::premises>("premises"),
      json::field<&Step::conclusion>("conclusion"),
      json::field<&Step::context_version_id>("contextVersionId"),
      json::field<&Step::relation>("relation"),
      json::field<&Step::rule>("rule", Presence::NullWhenAbsent),
      json::field<&Step::explanation>("explanation", Presence::NullWhenAbsent),
      json::field<&Step::evidence_ids>("evidenceIds"),
  };
  static const json::Record record{"Step", fields, json::Unknown::Skip, true};
  return record;
}

json::Result<Step> Step::from_text(std::string_view text) {
  const json::Value value = LUMARO_TRY(parse_record_text(text, own_object));
  return json::from_value<Step>(value);
}

std::string Step::to_text() const { return json::to_text(*this); }

json::Value Step::to_value() const { return json::to_value(*this); }

// A new field has to be added here as well, or steps that differ only in it compare equal.
bool Step::operator==(const Step& other) const {
  return same_value(data, other.data) && same_value(probability, other.probability) &&
         same_value(counting, other.counting) && same_value(integer, other.integer) &&
         same_value(sequence, other.sequence) && same_value(algebra, other.algebra) &&
         same_value(logic, other.logic) && id == other.id && notebook_id == other.notebook_id &&
         premises == other.premises && json::equal(conclusion, other.conclusion) &&
         context_version_id == other.context_version_id && relation == other.relation &&
         same_value(rule, other.rule) && explanation == other.explanation && evidence_ids == other.evidence_ids;
}

json::Value steps_value(std::span<const Step* const> steps) {
  json::Value out = json::Value::array();
  auto& elements = out.get_ref<json::Value::array_t&>();
  elements.reserve(steps.size());
  // A null pointer keeps its place as null, so element i of the result still belongs to steps[i].
  for (const Step* step : steps) elements.push_back(step != nullptr ? step->to_value() : json::Value(nullptr));
  return out;
}

}  // namespace lumaro::foundation
