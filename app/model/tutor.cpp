/*
 * Gives tutor messages and recognition records their JSON keys, and recognition states their
 * names. The records nest: a state holds up to two attempts, and an attempt holds a status and
 * perhaps an error.
 */
#include "app/model/tutor.hpp"

#include <array>

#include "core/json/record.hpp"

namespace lumaro::model {
namespace {
// Same order as the enumerators: Interrupted has the value 4 and finds "interrupted" at index 4.
// With fewer than five names the last entries would be empty strings.
constexpr std::array<std::string_view, 5> kRecognitionStatusNames = {"pending", "complete", "failed", "canceled",
                                                                      "interrupted"};
}

using json::field;
using json::Presence;

// The argument only selects the overload by its type. The span stays valid because the array has
// static storage.
std::span<const std::string_view> json_names(RecognitionStatus) { return kRecognitionStatusNames; }

// A message without optional parts has five keys, `mathRevisionId` being null; the other six
// appear only when set. An absent question context is thus left out, while a present `current` one
// is written.
const json::Record& TutorMessage::json_record() {
  static const json::Field fields[] = {
      field<&TutorMessage::id>("id"),
      field<&TutorMessage::math_revision_id>("mathRevisionId", Presence::NullWhenAbsent),
      field<&TutorMessage::role>("role"),
      field<&TutorMessage::text>("text"),
      field<&TutorMessage::status>("status"),
      field<&TutorMessage::request_id>("requestId", Presence::OmitWhenAbsent),
      field<&TutorMessage::terminal_reason>("terminalReason", Presence::OmitWhenAbsent),
      field<&TutorMessage::continuation_of>("continuationOf", Presence::OmitWhenAbsent),
      field<&TutorMessage::guide_id>("guideId", Presence::OmitWhenAbsent),
      field<&TutorMessage::question_context>("questionContext", Presence::OmitWhenAbsent),
      field<&TutorMessage::transport>("transport", Presence::OmitWhenAbsent),
  };
  static const json::Record record{"TutorMessage", fields};
  return record;
}

const json::Record& RecognitionAttempt::json_record() {
  static const json::Field fields[] = {
      field<&RecognitionAttempt::request_id>("requestId"),
      field<&RecognitionAttempt::source_revision_id>("sourceRevisionId"),
      field<&RecognitionAttempt::status>("status"),
      field<&RecognitionAttempt::error>("error", Presence::NullWhenAbsent),
  };
  static const json::Record record{"RecognitionAttempt", fields};
  return record;
}

// Both attempts can be the same request, when the newest one for the current source is still
// pending. Without any, both keys are null.
const json::Record& RecognitionState::json_record() {
  static const json::Field fields[] = {
      field<&RecognitionState::current_source_attempt>("currentSourceAttempt", Presence::NullWhenAbsent),
      field<&RecognitionState::active_attempt>("activeAttempt", Presence::NullWhenAbsent),
  };
  static const json::Record record{"RecognitionState", fields};
  return record;
}

}  // namespace lumaro::model
