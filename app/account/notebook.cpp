// The account client's requests of the online notebook: one forwarded
// notebook command, the request of the notebook event stream, and the two
// requests that carry this device's store up (its pieces and their end).
//
// A forwarded command's name becomes part of the request's path, so only a
// plain command name (lower-case letters, digits and "_") is ever sent: any
// other text the page may send as a name goes nowhere.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "app/account/account.hpp"
#include "app/providers/client.hpp"
#include "core/json/members.hpp"
#include "core/support/result.hpp"

namespace lumaro::account {
namespace {

model::AppError signed_out() { return model::AppError("signed_out", "Enter your account to open your pages."); }
model::AppError offline() { return model::AppError("offline", "The service cannot be reached."); }
model::AppError service_failure() { return model::AppError("service", "Lumaro's service could not do this."); }

// Since "/", "?", "%" and "." all fail the test, a name that passes stays a single path segment.
// The empty name is refused too, as it would address "/v1/notebook/" itself.
bool plain_name(std::string_view name) {
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Names are matched exactly, so a new slow command gets 15 seconds unless it is added to this
// list.
std::chrono::seconds forward_timeout(std::string_view name) {
  if (name == "read_hand" || name == "extract_pages" || name == "mark_lines" || name == "write_page")
    return std::chrono::seconds(60);
  return std::chrono::seconds(15);
}

// Strict on purpose: a missing "ok", or one that is 1 or "true", counts as false. The type is
// tested first because get<bool>() throws on a value that is no boolean.
bool ok_true(const json::Value& body) {
  const json::Value* ok = json::member(body, "ok");
  return ok != nullptr && ok->is_boolean() && ok->get<bool>();
}

}  // namespace

// Brings the service's two spellings of a failure to one code: "espaco" and "space" both give
// "space", "levar" gives "carry". An empty word becomes "carry_error", so the error's code is
// never empty; a word not listed here passes through unchanged.
std::string carry_word(std::string_view word) {
  if (word == "space" || word == "espaco") return "space";
  if (word == "carry" || word == "levar") return "carry";
  if (word == "carry_whole" || word == "levar_inteiro") return "carry_whole";
  if (word.empty()) return "carry_error";
  return std::string(word);
}

// Sends the arguments as a JSON body and turns the reply into the command's value or an error. The
// session is tested before the name, so a signed-out caller hears "signed_out" even for a
// malformed name.
app::Result<json::Value> Account::forward(std::string_view name, const json::Value& args) {
  const Kept held = kept();
  if (!config_ || !held.session) return std::unexpected(signed_out());
  if (!plain_name(name)) return std::unexpected(model::AppError("unknown_command", "This notebook command is unavailable."));
  const Outcome outcome = send(forward_timeout(name), "POST", "/v1/notebook/" + std::string(name),
                               std::pair<std::string, std::string>("application/json", json::write(args)), true);
  if (!outcome) return std::unexpected(offline());
  // Status 200 covers both success and refusal; the "ok" member tells them apart.
  if (outcome->status == 200) {
    const json::Value& body = outcome->body;
    if (ok_true(body)) {
      const json::Value* value = json::member(body, "value");
      // A success without a "value" member is still a success and yields null.
      return value != nullptr ? *value : json::Value(nullptr);
    }
    const json::Value* error = json::member(body, "error");
    const std::string* code = error != nullptr ? json::text_member(*error, "code") : nullptr;
    const std::string* message = error != nullptr ? json::text_member(*error, "message") : nullptr;
    // Code and message fall back separately, so a refusal that gives only a code keeps it and gets
    // the general message.
    model::AppError refused(code != nullptr ? *code : std::string("service"),
                            message != nullptr ? *message : std::string("Lumaro's service could not do this."));
    if (error != nullptr) refused.until = json::int64_of(json::member(*error, "until"));
    return std::unexpected(std::move(refused));
  }
  // Reached only for a status other than 200. The result of forgetting the session is dropped, so
  // the caller hears "signed_out" either way.
  if (ended(outcome->status, outcome->body)) {
    (void)forget_session();
    return std::unexpected(signed_out());
  }
  return std::unexpected(service_failure());
}

// Only builds the request; sending it is left to the caller, who also receives the client made for
// it. Without a configuration, a session or a client there is no request.
std::optional<EventsRequest> Account::events_request() {
  const Kept held = kept();
  if (!config_ || !held.session) return std::nullopt;
  std::shared_ptr<providers::HttpClient> client = providers::HttpClient::make();
  if (!client) return std::nullopt;
  providers::Request request;
  request.method = "GET";
  request.url = config_->base + "/v1/notebook/events";
  request.headers = {"lumaro-version: " + std::string(kServiceVersion), "authorization: Bearer " + *held.session};
  return EventsRequest{std::move(request), std::move(client)};
}

app::Status Account::upload_piece(std::string_view upload, std::uint64_t offset, std::string_view bytes) {
  if (!session_held()) return std::unexpected(signed_out());
  // The piece travels as raw bytes with an empty content type, and its position goes in the query:
  // a piece starting at byte 65536 is sent with "?offset=65536".
  const Outcome outcome =
      send(std::chrono::seconds(60), "POST",
           "/v1/notebook/upload/" + std::string(upload) + "?offset=" + std::to_string(offset),
           std::pair<std::string, std::string>(std::string(), std::string(bytes)), true);
  if (!outcome) return std::unexpected(offline());
  if (outcome->status >= 200 && outcome->status <= 299) return {};
  // Here "error" is itself the word, while upload_end looks for it in the error's "code" member.
  const std::string* word = json::text_member(outcome->body, "error");
  return std::unexpected(
      model::AppError(carry_word(word != nullptr ? *word : std::string()), "A piece of the store was not taken."));
}

app::Result<json::Value> Account::upload_end(std::string_view upload, std::string_view sha256, std::uint64_t size) {
  if (!session_held()) return std::unexpected(signed_out());
  const json::Value body = {{"sha256", std::string(sha256)}, {"size", size}};
  const Outcome outcome =
      send(std::chrono::seconds(600), "POST", "/v1/notebook/upload/" + std::string(upload) + "/end",
           std::pair<std::string, std::string>("application/json", json::write(body)), true);
  if (!outcome) return std::unexpected(offline());
  // A 200 whose "ok" is not true falls through to the error below, as does any other status.
  if (outcome->status == 200 && ok_true(outcome->body)) {
    const json::Value* value = json::member(outcome->body, "value");
    return value != nullptr ? *value : json::Value(nullptr);
  }
  const json::Value* error = json::member(outcome->body, "error");
  const std::string* code = error != nullptr ? json::text_member(*error, "code") : nullptr;
  return std::unexpected(
      model::AppError(carry_word(code != nullptr ? *code : std::string()), "The service did not take the store."));
}

}  // namespace lumaro::account
