// A fake of the online service's account endpoints on 127.0.0.1, shared by
// the account client's tests and the case tables.
//
// It keeps accounts by e-mail address, the codes it "sent", and sessions with
// the device each signed in from, and answers as the service does:
//   POST   /v1/codes                {"to", "locale"?}           204; 400 "contact"
//   POST   /v1/sessions             {"to", "code", "device_name", ...}
//                                   200 {"session", "locale", "account": {"id", "email", "locale"}};
//                                   400 "code" for a code it did not send
//   GET    /v1/account              200 {"id", "email", "locale", "devices"}
//   PUT    /v1/account/locale       {"locale"}                  204
//   DELETE /v1/sessions                                         204 (the session ends)
//   DELETE /v1/account                                          204 (the account and its sessions go)
//   DELETE /v1/devices/<id>                                     204 (that device's session is let go:
//                                                               it is then answered 401 "device_let_go");
//                                                               404 "device"
//   POST   /v1/account/email        {"to"}                      200 {"sent": true}
//   POST   /v1/account/email/confirm {"code", "to"}             200 {"email"}; 400 "code"
// A request without a live session is answered 401 "session". Ids are
// "acct-1", "acct-2", ... in order of first sign-in, sessions "session-1",
// ..., devices "dev1", ...; every code is kCode.
//
// Tests steer it: `end_sessions` makes every live session end with the given
// answer (401 "session" or "device_let_go", 403 "closed"), and `next` gives
// one path its next answer by hand (a wrong status, a body that is no JSON, a
// pause, an answer whose body breaks off).
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/json/json.hpp"
#include "tests/support/fake_service.hpp"

namespace lumaro::testing {

class FakeAccounts {
 public:
  static constexpr std::string_view kCode = "246810";

  struct Sent {
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string body;

    std::string header(const std::string& name) const {
      const auto found = headers.find(name);
      return found == headers.end() ? std::string("<none>") : found->second;
    }
  };

  // An answer given by hand to the next request of one path.
  struct Reply {
    int status = 200;
    std::string body;
    std::string type = "application/json";
    std::chrono::milliseconds pause{0};
    bool broken = false;  // the head, then part of the body, then the connection closes
  };

  FakeAccounts() {
    auto& server = fake_.server();
    server.Post("/v1/codes", [this](const auto& q, auto& r) { serve(q, r, [&] { codes(q, r); }); });
    server.Post("/v1/sessions", [this](const auto& q, auto& r) { serve(q, r, [&] { sessions(q, r); }); });
    server.Delete("/v1/sessions", [this](const auto& q, auto& r) {
      serve(q, r, [&] { signed_in(q, r, [&](Session& s, Account&) { s.live = false, r.status = 204; }); });
    });
    server.Get("/v1/account", [this](const auto& q, auto& r) {
      serve(q, r, [&] { signed_in(q, r, [&](Session&, Account& a) { answer(r, 200, view_of(a)); }); });
    });
    server.Put("/v1/account/locale", [this](const auto& q, auto& r) {
      serve(q, r, [&] {
        signed_in(q, r, [&](Session&, Account& a) {
          a.locale = body_of(q).value("locale", a.locale);
          r.status = 204;
        });
      });
    });
    server.Delete("/v1/account", [this](const auto& q, auto& r) {
      serve(q, r, [&] {
        signed_in(q, r, [&](Session&, Account& a) {
          for (auto& [token, session] : sessions_)
            if (session.account == a.id) session.live = false;
          a.deleted = true;
          r.status = 204;
        });
      });
    });
    server.Delete(R"(/v1/devices/([^/]+))", [this](const auto& q, auto& r) {
      serve(q, r, [&] {
        signed_in(q, r, [&](Session&, Account& a) {
          const std::string device = q.matches[1];
          for (auto& [token, session] : sessions_)
            if (session.account == a.id && session.device == device && session.live) {
              session.live = false;
              session.ended = {401, "device_let_go"};
              r.status = 204;
              return;
            }
          answer(r, 404, {{"error", "device"}});
        });
      });
    });
    server.Post("/v1/account/email", [this](const auto& q, auto& r) {
      serve(q, r, [&] {
        signed_in(q, r, [&](Session&, Account& a) {
          a.pending_email = body_of(q).value("to", std::string());
          answer(r, 200, {{"sent", true}});
        });
      });
    });
    server.Post("/v1/account/email/confirm", [this](const auto& q, auto& r) {
      serve(q, r, [&] {
        signed_in(q, r, [&](Session&, Account& a) {
          const json::Value body = body_of(q);
          if (body.value("code", std::string()) != kCode || body.value("to", std::string()) != a.pending_email ||
              a.pending_email.empty())
            return answer(r, 400, {{"error", "code"}});
          a.email = a.pending_email;
          a.pending_email.clear();
          answer(r, 200, {{"email", a.email}});
        });
      });
    });
    fake_.start();
  }
  ~FakeAccounts() { stopping_.store(true); }
  FakeAccounts(const FakeAccounts&) = delete;
  FakeAccounts& operator=(const FakeAccounts&) = delete;

  // The service's base address: the paths follow it directly.
  std::string base() const { return fake_.url(""); }

  // Every live session ends: its next request is answered `status` with
  // "error": `error`, and later ones 401 "session".
  void end_sessions(int status, std::string error) {
    std::lock_guard lock(mutex_);
    for (auto& [token, session] : sessions_)
      if (session.live) {
        session.live = false;
        session.ended = {status, error};
      }
  }

  // The next request of `path` is answered by hand.
  void next(std::string path, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[std::move(path)] = std::move(reply);
  }

  // What the fake received, in order.
  std::vector<Sent> sent() {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  std::optional<Sent> last(std::string_view path) {
    std::lock_guard lock(mutex_);
    for (auto it = sent_.rbegin(); it != sent_.rend(); ++it)
      if (it->path == path) return *it;
    return std::nullopt;
  }
  // The number of sessions ever opened, and how many of them are live.
  std::size_t sessions_opened() {
    std::lock_guard lock(mutex_);
    return sessions_.size();
  }
  std::size_t live_sessions() {
    std::lock_guard lock(mutex_);
    std::size_t live = 0;
    for (const auto& [token, session] : sessions_) live += session.live ? 1 : 0;
    return live;
  }

 private:
  struct Account {
    std::string id;
    std::string email;
    std::string locale = "pt-PT";
    std::string pending_email;
    bool deleted = false;
  };
  struct Ended {
    int status = 401;
    std::string error = "session";
  };
  struct Session {
    std::string account;
    std::string device;
    bool live = true;
    std::optional<Ended> ended;
  };

  static json::Value body_of(const httplib::Request& request) {
    json::Result<json::Value> parsed = json::parse(request.body);
    return parsed && parsed->is_object() ? *parsed : json::Value::object();
  }
  static void answer(httplib::Response& response, int status, const json::Value& body) {
    response.status = status;
    response.set_content(json::write(body), "application/json");
  }
  json::Value view_of(const Account& account) const {
    json::Value devices = json::Value::array();
    for (const auto& [token, session] : sessions_)
      if (session.account == account.id && session.live) devices.push_back(session.device);
    return {{"id", account.id}, {"email", account.email}, {"locale", account.locale}, {"devices", devices}};
  }

  // Keeps the request, then answers it by hand when the path has an answer
  // waiting, else by `serve_it` under the fake's lock.
  template <class Serve>
  void serve(const httplib::Request& request, httplib::Response& response, Serve serve_it) {
    std::optional<Reply> reply;
    {
      std::lock_guard lock(mutex_);
      sent_.push_back({request.method, request.path, request.headers, request.body});
      if (auto it = replies_.find(request.path); it != replies_.end()) {
        reply = std::move(it->second);
        replies_.erase(it);
      }
    }
    if (!reply) {
      std::lock_guard lock(mutex_);
      serve_it();
      return;
    }
    const auto until = std::chrono::steady_clock::now() + reply->pause;
    while (std::chrono::steady_clock::now() < until && !stopping_.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    response.status = reply->status;
    if (reply->broken) {
      const std::string part = reply->body.substr(0, reply->body.size() / 2);
      response.set_content_provider(reply->body.size() + 64, reply->type,
                                    [part](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      if (offset == 0 && !part.empty()) sink.write(part.data(), part.size());
                                      return false;
                                    });
      return;
    }
    if (!reply->body.empty()) response.set_content(reply->body, reply->type);
  }

  void codes(const httplib::Request& request, httplib::Response& response) {
    const std::string to = body_of(request).value("to", std::string());
    if (to.find('@') == std::string::npos) return answer(response, 400, {{"error", "contact"}});
    codes_sent_[to] = std::string(kCode);
    response.status = 204;
  }

  void sessions(const httplib::Request& request, httplib::Response& response) {
    const json::Value body = body_of(request);
    const std::string to = body.value("to", std::string());
    const auto code = codes_sent_.find(to);
    if (code == codes_sent_.end() || body.value("code", std::string()) != code->second)
      return answer(response, 400, {{"error", "code"}});
    codes_sent_.erase(code);
    Account* account = nullptr;
    for (Account& known : accounts_)
      if (known.email == to && !known.deleted) account = &known;
    if (account == nullptr) {
      accounts_.push_back({.id = "acct-" + std::to_string(accounts_.size() + 1), .email = to});
      account = &accounts_.back();
      if (body.contains("locale") && body["locale"].is_string()) account->locale = body["locale"];
    }
    const std::string token = "session-" + std::to_string(sessions_.size() + 1);
    sessions_[token] = {.account = account->id, .device = "dev" + std::to_string(sessions_.size() + 1)};
    answer(response, 200,
           {{"session", token},
            {"locale", account->locale},
            {"account", {{"id", account->id}, {"email", account->email}, {"locale", account->locale}}}});
  }

  // Runs `then` for the request's live session and its account; answers the
  // end of a session that ended, else 401 "session".
  template <class Then>
  void signed_in(const httplib::Request& request, httplib::Response& response, Then then) {
    const std::string authorization = request.get_header_value("Authorization");
    const std::string token = authorization.starts_with("Bearer ") ? authorization.substr(7) : std::string();
    const auto session = sessions_.find(token);
    if (session == sessions_.end()) return answer(response, 401, {{"error", "session"}});
    if (!session->second.live) {
      const Ended ended = session->second.ended.value_or(Ended{});
      session->second.ended.reset();
      return answer(response, ended.status, {{"error", ended.error}});
    }
    for (Account& account : accounts_)
      if (account.id == session->second.account && !account.deleted) return then(session->second, account);
    answer(response, 401, {{"error", "session"}});
  }

  std::mutex mutex_;
  std::vector<Account> accounts_;
  std::map<std::string, Session> sessions_;
  std::map<std::string, std::string> codes_sent_;
  std::map<std::string, Reply> replies_;
  std::vector<Sent> sent_;
  std::atomic<bool> stopping_{false};
  FakeService fake_;  // last: stopped before what its handlers read
};

}  // namespace lumaro::testing
