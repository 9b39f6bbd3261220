// The requests of the account client to the online service, and how their
// outcomes become the answers of the account commands.
#include <algorithm>

#include "app/account/account.hpp"
#include "app/providers/client.hpp"
#include "core/json/members.hpp"
#include "core/support/result.hpp"

namespace lumaro::account {
namespace {

// Used by call alone; asked and call_for take their timeout from the caller.
constexpr std::chrono::seconds kCallTimeout{15};

// The punctuation covers tags such as "pt-BR" and zones such as "America/Sao_Paulo" or
// "Etc/GMT+3". A dot, a colon, an inner space or a byte outside ASCII makes said refuse the whole
// word.
bool word_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '/' ||
         c == '+' || c == '-';
}

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// Every reason for having no usable word gives the same empty result. send_code and sign_in then
// leave the member out of their request, while set_locale answers with a refusal.
std::optional<std::string> said(const json::Value& args, std::string_view key) {
  const std::string* text = json::text_member(args, key);
  if (text == nullptr) return std::nullopt;
  std::string_view word = *text;
  while (!word.empty() && space(word.front())) word.remove_prefix(1);
  while (!word.empty() && space(word.back())) word.remove_suffix(1);
  // Length is measured after trimming: "  pt-BR\n" counts as 5 and passes. The empty test is
  // needed because all_of is true for an empty range.
  if (word.empty() || word.size() > 64 || !std::all_of(word.begin(), word.end(), word_character)) return std::nullopt;
  return std::string(word);
}

// Empty means that no answer head was received. Once a head has come, its status is handed back
// even if the body broke off, and the finished flag tells the two apart.
std::optional<Account::Exchanged> Account::exchange(std::chrono::seconds timeout, std::string_view method,
                                                   std::string_view path, std::vector<std::string> headers,
                                                   std::string body, bool session) {
  if (!config_ || !client_) return std::nullopt;
  providers::Request request;
  request.method = std::string(method);
  request.url = config_->base + std::string(path);
  request.headers = {"lumaro-version: " + std::string(kServiceVersion)};
  // A copy of the session, taken under the lock and sent only to a base that
  // safe_base accepted; it goes in a header alone and is never logged.
  if (session) {
    // When no session is kept the request still goes out, without the authorization header, and
    // the service's status decides the outcome.
    const Kept held = kept();
    if (held.session) request.headers.push_back("authorization: Bearer " + *held.session);
  }
  for (std::string& header : headers) request.headers.push_back(std::move(header));
  request.body = std::move(body);
  // Gathers the answer in memory and never asks for the transfer to stop. The headed flag is what
  // separates "no answer" from a head that still has its default values.
  struct Whole : providers::Receiver {
    Flow head(const providers::Head& h) override {
      got = h;
      headed = true;
      return Flow::More;
    }
    Flow chunk(std::string_view bytes) override {
      text.append(bytes);
      return Flow::More;
    }
    providers::Head got;
    std::string text;
    bool headed = false;
  } answer;
  // The deadline is a steady_clock point, so setting the device's clock meanwhile neither shortens
  // nor lengthens the wait.
  const providers::Ended outcome = client_->exchange(request, answer, {}, std::chrono::steady_clock::now() + timeout);
  if (!answer.headed) return std::nullopt;
  return Exchanged{std::move(answer.got), std::move(answer.text), outcome.how == providers::Ended::How::Finished};
}

Outcome Account::send(std::chrono::seconds timeout, std::string_view method, std::string_view path,
                      std::optional<std::pair<std::string, std::string>> body, bool session) {
  std::vector<std::string> headers;
  std::string bytes;
  if (body) {
    // An empty media type sends none (libcurl's own default is taken out).
    headers.push_back("content-type:" + (body->first.empty() ? std::string() : " " + body->first));
    bytes = std::move(body->second);
  }
  std::optional<Exchanged> answer = exchange(timeout, method, path, std::move(headers), std::move(bytes), session);
  if (!answer) return std::nullopt;
  // An answer cut short after its head keeps its status; its body counts as null.
  Reply reply{answer->head.status, nullptr};
  // Text that does not parse also leaves the body null. A 502 carrying an HTML page thus becomes
  // status 502 with a null body, which not_done words as "service".
  if (answer->finished)
    if (auto read = json::parse(answer->body)) reply.body = std::move(*read);
  return reply;
}

Outcome Account::call_for(std::chrono::seconds timeout, std::string_view method, std::string_view path,
                          const std::optional<json::Value>& body, bool session) {
  std::optional<std::pair<std::string, std::string>> sent;
  // An absent body sends neither bytes nor a content-type; an optional that holds a JSON null
  // still counts as a body.
  if (body) sent.emplace("application/json", json::write(*body));
  return send(timeout, method, path, std::move(sent), session);
}

Outcome Account::call(std::string_view method, std::string_view path, const std::optional<json::Value>& body,
                      bool session) {
  return call_for(kCallTimeout, method, path, body, session);
}

app::Result<json::Value> Account::asked(std::string_view method, std::string_view path, std::chrono::seconds timeout,
                                        const std::optional<json::Value>& body) {
  const Outcome outcome = call_for(timeout, method, path, body, true);
  if (outcome && outcome->status >= 200 && outcome->status <= 299) {
    json::Value answer = {{"ok", true}};
    // The service's members are laid over the answer; with a null body, as after a 204, the answer
    // is just {"ok": true}.
    if (outcome->body.is_object())
      for (const auto& [key, value] : outcome->body.items()) answer[key] = value;
    return answer;
  }
  // Being offline never forgets the session, since there is no status to judge by. If forgetting
  // fails, that error is returned in place of the refusal.
  if (outcome && ended(outcome->status, outcome->body)) LUMARO_CHECK(forget_session());
  return not_done(outcome);
}

json::Value Account::not_done(const Outcome& outcome) {
  if (!outcome) return {{"ok", false}, {"refused", "offline"}};
  // The status gives only the fallback word, 503 "service" and 404 "refused"; an "error" text in
  // the body replaces either one.
  std::string word = outcome->status >= 500 ? "service" : "refused";
  if (const std::string* error = json::text_member(outcome->body, "error")) word = *error;
  json::Value answer = {{"ok", false}, {"refused", word}};
  // The other members travel along, so a body {"error": "full", "limit": 3} becomes {"ok": false,
  // "refused": "full", "limit": 3}.
  if (outcome->body.is_object())
    for (const auto& [key, value] : outcome->body.items())
      if (key != "error") answer[key] = value;
  return answer;
}

}  // namespace lumaro::account
