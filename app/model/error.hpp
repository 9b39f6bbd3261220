// AppError: the one failure record of the application layer.
//
// Every fallible operation of the service, the store and the topic foundations
// answers its result or an AppError; a failed command reaches the page as the
// AppError's JSON object. Failures of the layers below (database, JSON reading,
// outside services) convert into it implicitly, so LUMARO_TRY carries them up;
// engine failures convert through math_error. Converted failures keep none of
// the lower layer's own text: the page sees only fixed sentences.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json/json.hpp"

namespace lumaro {
namespace base {
struct Error;
}
namespace providers {
struct ProviderError;
}
struct MathError;
}  // namespace lumaro

namespace lumaro::json {
struct Record;
}

namespace lumaro::model {

enum class TransportPhase : std::uint8_t { Build, Connect, Send, Read };
std::span<const std::string_view> json_names(TransportPhase);

enum class TransportIoKind : std::uint8_t {
  PermissionDenied,
  ConnectionRefused,
  ConnectionReset,
  ConnectionAborted,
  NotConnected,
  TimedOut,
  UnexpectedEof,
  AddressInUse,
  AddressNotAvailable,
  HostUnreachable,
  NetworkUnreachable,
  BrokenPipe,
  Other,
};
std::span<const std::string_view> json_names(TransportIoKind);

// Where and how a request to an outside service broke below the level of an answer.
struct TransportDetails {
  TransportPhase phase = TransportPhase::Build;
  std::optional<TransportIoKind> io_kind;
  std::optional<std::int32_t> os_code;

  bool operator==(const TransportDetails&) const = default;
  static const json::Record& json_record();
};

struct AppError {
  std::string code;
  std::string message;
  std::optional<TransportDetails> transport;
  std::optional<std::uint64_t> statement_index;
  std::optional<std::string> statement_text;
  // When the refusal lifts, in whole seconds since 1970, where the online
  // service says so.
  std::optional<std::int64_t> until;

  AppError() = default;
  AppError(std::string_view code, std::string message) : code(code), message(std::move(message)) {}

  // A database failure becomes one of four fixed storage failures.
  AppError(base::Error&& error);  // NOLINT(google-explicit-constructor)
  AppError(const base::Error& error);  // NOLINT(google-explicit-constructor)
  // Any failure of JSON reading or writing becomes "invalid_data".
  AppError(json::Error&& error);  // NOLINT(google-explicit-constructor)
  AppError(const json::Error& error);  // NOLINT(google-explicit-constructor)
  // An outside-service failure keeps its code, message and transport details.
  AppError(providers::ProviderError&& error);  // NOLINT(google-explicit-constructor)

  // The same failure, pointing at the statement (counted from 0) whose check failed.
  static AppError at_statement(AppError error, std::uint64_t index, std::string_view text);

  bool operator==(const AppError&) const = default;
  static const json::Record& json_record();
};

// The engine's failure, with its code and message unchanged.
AppError math_error(MathError error);

// The value a failed front-end command is rejected with.
json::Value rejection(const AppError& error);

inline constexpr std::string_view kInvalidData = "invalid_data";
inline constexpr std::string_view kInvalidDataMessage = "The notebook command or stored record is invalid.";

}  // namespace lumaro::model

namespace lumaro::app {
template <class T>
using Result = std::expected<T, model::AppError>;
using Status = std::expected<void, model::AppError>;
}  // namespace lumaro::app
