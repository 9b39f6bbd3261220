// The live tutoring commands: a session held by the online service, its
// turns, the learner's desk record, and the sound that goes both ways (speech
// heard, the tutor's voice fetched). Every outcome of the service is an
// answer; an error comes only from dropping a session the service ended.
#include <cstdint>
#include <limits>
#include <string>

#include "app/account/account.hpp"
#include "app/account/arguments.hpp"
#include "app/pages/base64.hpp"
#include "core/json/members.hpp"
#include "core/support/result.hpp"

namespace lumaro::account {
namespace {

bool hexadecimal(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

// The live session id of the arguments when it is 32 hexadecimal digits.
std::optional<std::string> live_session(const json::Value& args) {
  const std::string id = text_or_empty(args, "session");
  if (id.size() != 32) return std::nullopt;
  for (char c : id)
    if (!hexadecimal(c)) return std::nullopt;
  return id;
}

// A header value the page or the service gave that may be sent or shown as
// a media type: visible ASCII and tabs only (no line end can slip into a header).
bool media_type_text(std::string_view text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (!(b == '\t' || (b >= 0x20 && b <= 0x7E))) return false;
  }
  return true;
}

app::Result<json::Value> Account::live(std::string_view name, const json::Value& args) {
  using std::chrono::seconds;
  if (name == "account_live_begin") return asked("POST", "/v1/live/sessions", seconds(15), std::nullopt);
  if (name == "account_live_list") {
    std::string path = "/v1/live/sessions";
    if (const std::optional<std::int64_t> before = json::int64_member(args, "before"))
      path += "?before=" + std::to_string(*before);
    return asked("GET", path, seconds(15), std::nullopt);
  }
  if (name == "account_live_desk") return asked("GET", "/v1/live/desk", seconds(15), std::nullopt);
  if (name == "account_live_desk_keep")
    return asked("PUT", "/v1/live/desk", seconds(15), any_value(args, "desk"));
  const std::optional<std::string> id = live_session(args);
  if (!id) return refused_with("live_session");
  const std::string path = "/v1/live/sessions/" + *id;
  if (name == "account_live_read") return asked("GET", path, seconds(15), std::nullopt);
  if (name == "account_live_turn") return asked("POST", path + "/turns", seconds(90), any_value(args, "turn"));
  if (name == "account_live_end") return asked("POST", path + "/end", seconds(15), std::nullopt);
  if (name == "account_live_forget") return asked("DELETE", path, seconds(15), std::nullopt);
  return std::unexpected(model::AppError("unknown_command", "This notebook command is unavailable."));
}

json::Value Account::live_sound(std::string_view name, const json::Value& args) {
  const std::optional<std::string> id = live_session(args);
  if (!id) return refused_with("live_session");
  if (!session_held()) return refused_with("signed_out");
  const bool heard = name == "account_live_heard";
  const std::string path = "/v1/live/sessions/" + *id + (heard ? "/heard" : "/voice");
  std::vector<std::string> headers;
  std::string body;
  if (heard) {
    const std::string audio = text_or_empty(args, "audio");
    std::optional<std::vector<std::uint8_t>> bytes =
        audio.empty() ? std::vector<std::uint8_t>() : pages::base64_decode(audio);
    if (!bytes) return refused_with("recording");
    // The page's media type goes into a request header: only as a plain
    // header value, else the usual one.
    const std::string* kind = json::text_member(args, "kind");
    const bool usable = kind != nullptr && !kind->empty() && media_type_text(*kind);
    headers.push_back("content-type: " + (usable ? *kind : std::string("audio/webm")));
    body.assign(bytes->begin(), bytes->end());
  } else {
    const json::Value asked_for = {{"part", any_value(args, "part")},
                                   {"turn", any_value(args, "turn")},
                                   {"voice", text_or_empty(args, "voice")}};
    headers.push_back("content-type: application/json");
    body = json::write(asked_for);
  }
  const std::optional<Exchanged> answer =
      exchange(std::chrono::seconds(90), "POST", path, std::move(headers), std::move(body), true);
  if (!answer) return refused_with("offline");
  const long status = answer->head.status;
  if (status >= 200 && status <= 299) {
    if (heard) {
      json::Value read = nullptr;
      if (answer->finished)
        if (auto parsed = json::parse(answer->body)) read = std::move(*parsed);
      if (!read.is_object()) return {{"ok", true}};
      read["ok"] = true;
      return read;
    }
    if (!answer->finished) return refused_with("offline");
    const std::optional<std::string_view> type = answer->head.header("content-type");
    const std::string kind = type && media_type_text(*type) ? std::string(*type) : std::string("audio/mpeg");
    const auto* data = reinterpret_cast<const std::uint8_t*>(answer->body.data());
    return {{"ok", true},
            {"audio", pages::base64_encode(std::span<const std::uint8_t>(data, answer->body.size()))},
            {"kind", kind}};
  }
  json::Value read = nullptr;
  if (answer->finished)
    if (auto parsed = json::parse(answer->body)) read = std::move(*parsed);
  return not_done(Reply{status, std::move(read)});
}

}  // namespace lumaro::account
