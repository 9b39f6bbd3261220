// The notebook's conversation with the tutor, and the state of handwriting
// recognition of its current ink.
//
// A message is kept as its compact text in the messages table; the store writes
// and reads it whole. Recognition records are only ever written, built from the
// requests table for the notebook view and some command answers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/model/error.hpp"
#include "app/model/question_context.hpp"

namespace lumaro::model {

struct TutorMessage {
  std::string id;
  std::optional<std::string> math_revision_id;
  std::string role;    // "user" or "tutor"
  std::string text;    // for a tutor answer, the text received so far
  std::string status;  // "pending", "streaming", "complete", "incomplete", "interrupted", "canceled", "failed"
  std::optional<std::string> request_id;
  std::optional<std::string> terminal_reason;
  std::optional<std::string> continuation_of;
  std::optional<std::string> guide_id;
  std::optional<guides::QuestionContext> question_context;
  std::optional<TransportDetails> transport;

  bool operator==(const TutorMessage&) const = default;
  static const json::Record& json_record();
};

enum class RecognitionStatus : std::uint8_t { Pending, Complete, Failed, Canceled, Interrupted };
std::span<const std::string_view> json_names(RecognitionStatus);

struct RecognitionAttempt {
  std::string request_id;
  std::string source_revision_id;
  RecognitionStatus status = RecognitionStatus::Pending;
  std::optional<AppError> error;

  bool operator==(const RecognitionAttempt&) const = default;
  static const json::Record& json_record();
};

struct RecognitionState {
  // The newest request made for the notebook's current source revision.
  std::optional<RecognitionAttempt> current_source_attempt;
  // The newest request of the notebook that is still pending.
  std::optional<RecognitionAttempt> active_attempt;

  bool operator==(const RecognitionState&) const = default;
  static const json::Record& json_record();
};

}  // namespace lumaro::model
