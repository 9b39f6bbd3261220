// The tutor's chat completions: the request body, the event-stream decoder and
// the reading of a streamed answer.
//
// One call sends the question, the notebook context the service prepared and a
// bounded part of the earlier conversation; the answer comes back as
// server-sent events, and each piece of answer text goes to the caller's sink
// at once. Memory is bounded throughout: 2 MiB of stream per answer, 128 KiB
// per line and per event, 64,000 characters of answer text and of context,
// 24,000 characters and 12 turns of history.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/model/provider_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::providers {

struct ChatTurn {
  std::string role;  // "user" or "assistant"
  std::string content;
  std::optional<std::string> math_revision_id;
  std::optional<std::string> status;
};

enum class ChatMode { Tutor, Guide };

enum class TutorStatus { Complete, Incomplete, Failed, Canceled, Interrupted };
enum class TutorTerminalReason {
  Stop,
  Length,
  Filtered,
  ProviderInterrupted,
  ProtocolIncomplete,
  NetworkError,
  UserCanceled,
  AppStopped,
  ResponseLimit,
};
std::string_view name(TutorStatus status);
std::string_view name(TutorTerminalReason reason);

struct TutorCompletion {
  std::string text;
  std::optional<std::string> provider_request_id;
  std::optional<json::Value> usage;
  std::uint64_t duration_ms = 0;
  TutorStatus status = TutorStatus::Failed;
  TutorTerminalReason terminal_reason = TutorTerminalReason::ProtocolIncomplete;
};

using ChatOutcome = std::expected<TutorCompletion, ProviderError>;

// The system instruction that precedes the context's JSON text.
extern const std::string_view kTutorInstruction;

// The request body, keys sorted, or "invalid_question", "invalid_context" or
// "context_limit".
std::expected<json::Value, ProviderError> chat_body(std::string_view model, const json::Value& context,
                                                    const std::vector<ChatTurn>& turns, std::string_view question);

// The kept token counters of an event's "usage", or nothing.
std::optional<json::Value> sanitized_usage(const json::Value& usage);

// The decoder of one event stream.
class SseDecoder {
 public:
  using Event = std::variant<std::string, ProviderError>;
  // The events this chunk completes, in order; a failure is the last entry.
  std::vector<Event> feed(std::string_view chunk);

 private:
  std::string buffer_;
  std::vector<std::string> data_;
  std::size_t data_bytes_ = 0;
};

}  // namespace lumaro::providers
